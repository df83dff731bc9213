#!/usr/bin/env bash
# Starts the station from a build folder with a simulated P3 decoder on
# loopback, in a station folder of its own (.run/ beside the sources), so
# that laps appear within seconds. Without a display the station runs on the
# offscreen platform: its laps still reach the database and the lap feed
# (port 6648), which `nc 127.0.0.1 6648` shows.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$here/build}
shift || true # the rest goes to the station, e.g. --headless or --log-level debug
run=${KESTRINO_RUN_DIR:-$here/.run}
port=${KESTRINO_SIM_PORT:-15403}

mkdir -p "$run/config/Dralvine" "$run/data"
settings=$run/config/Dralvine/VortakFree.ini
if [ ! -f "$settings" ]; then
  cat > "$settings" <<INI
[General]
tipoTransp=4
porta1=127.0.0.1:$port
INI
fi

if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  export QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen}
  echo "No display: the station runs offscreen; watch the lap feed with: nc 127.0.0.1 6648"
fi

# A simulator started afresh counts its passings from 1 again, as a decoder
# whose memory was cleared would: each start plays another decoder, so the
# station takes its passings from the first on instead of resuming after
# the last one it stored from the previous start.
decoder=$(printf '%x' $(( $(date +%s) & 0xFFFFFF )))
"$build/tools/p3sim/kestrino-p3sim" --listen "127.0.0.1:$port" --karts 8 --decoder-id "$decoder" &
sim=$!
trap 'kill $sim 2>/dev/null || true' EXIT
echo "Simulated P3 decoder on 127.0.0.1:$port; station data in $run"
"$build/vortak-kestrino" --config-dir "$run/config" --data-dir "$run/data" "$@"
