#!/usr/bin/env bash
# The station against the P3 decoder simulator at 100 passings/s, killed
# with SIGKILL at random moments and started again, KILLS times; then every
# passing the simulator made must be in the lap table exactly once (each
# passing of a finish-line-only station is one row). Prints the figures and
# ends with 1 on any passing lost or doubled.
#
#   scripts/crash-loop.sh [build folder] [kills]     (build, 50)
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$here/build}
kills=${2:-50}
work=$(mktemp -d /tmp/kestrino-crash.XXXXXX)
station=
sim=
cleanup() {
  if [ -n "$station" ]; then
    kill "$station" 2>/dev/null || true
    wait "$station" 2>/dev/null || true
  fi
  if [ -n "$sim" ]; then
    kill "$sim" 2>/dev/null || true
    wait "$sim" 2>/dev/null || true
  fi
  exec 3>&- || true
  rm -rf "$work"
}
trap cleanup EXIT

mkdir -p "$work/config/Dralvine" "$work/data"
log=$work/data/Dralvine/VortakKestrino/log/kestrino.log
db=$work/data/Dralvine/VortakKestrino/Vortak.db
made=$work/passings.csv

# 20 karts on 200 ms laps: 100 passings/s. Commands go in through a fifo.
mkfifo "$work/sim.in"
"$build/tools/p3sim/kestrino-p3sim" --listen 127.0.0.1:0 --karts 20 --lap-ms 200 --wait-start \
  --log "$made" <"$work/sim.in" >"$work/sim.out" 2>&1 &
sim=$!
exec 3>"$work/sim.in"
for _ in $(seq 100); do
  grep -q '^listening ' "$work/sim.out" 2>/dev/null && break
  sleep 0.1
done
simport=$(sed -n 's/^listening .*:\([0-9]*\)$/\1/p' "$work/sim.out")
[ -n "$simport" ] || { echo "the simulator did not start:"; cat "$work/sim.out"; exit 1; }

# The feed on a random port: one somebody else holds only costs the feed.
cat >"$work/config/Dralvine/VortakFree.ini" <<INI
[General]
tipoTransp=4
porta1=127.0.0.1:$simport
addrFeed=127.0.0.1:$((20000 + RANDOM % 40000))
INI

start_station() {
  rm -f "$log"
  # Without the session bus: the station never touches the keychain of
  # whoever runs this.
  env -u DBUS_SESSION_BUS_ADDRESS QT_QPA_PLATFORM=offscreen "$build/vortak-kestrino" --headless \
    --config-dir "$work/config" --data-dir "$work/data" >/dev/null 2>&1 &
  station=$!
  for _ in $(seq 300); do
    grep -qE 'lap feed listening|cannot listen' "$log" 2>/dev/null && return 0
    sleep 0.1
  done
  echo "the station did not start"; exit 1
}

# A pause of 0.2 to 2.2 s.
pause() { sleep "$(awk -v r="$RANDOM" 'BEGIN { printf "%.2f", 0.2 + r / 32767 * 2 }')"; }

stored() { sqlite3 -separator ' ' "$db" "SELECT transp, COUNT(*) FROM girifree GROUP BY transp ORDER BY transp" 2>/dev/null; }
sent() { tail -n +2 "$made" | awk -F, '{ n[$2]++ } END { for (t in n) print t, n[t] }' | sort -n; }

start_station
# A station's first start has nothing to resume from: it takes the passings
# from its connection to the decoder on, so the karts start once it is there.
for _ in $(seq 300); do
  grep -q '^client ' "$work/sim.out" && break
  sleep 0.1
done
echo start >&3
for i in $(seq "$kills"); do
  pause
  kill -9 "$station"
  wait "$station" 2>/dev/null || true
  pause # the decoder goes on timing meanwhile
  start_station
done
pause
echo stop >&3

# The last station takes up what it has not stored, then both sides agree.
for _ in $(seq 600); do
  [ "$(stored)" = "$(sent)" ] && break
  sleep 0.1
done
total_sent=$(tail -n +2 "$made" | wc -l)
total_stored=$(sqlite3 "$db" "SELECT COUNT(*) FROM girifree")
echo "kills: $kills; passings made: $total_sent; lap rows: $total_stored"
if [ "$(stored)" != "$(sent)" ]; then
  echo "lap rows and passings differ (transponder count):"
  diff <(sent) <(stored) || true
  exit 1
fi
echo "every passing stored exactly once"
