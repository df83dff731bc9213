#!/usr/bin/env bash
# Builds the libFuzzer targets with clang and runs each in turn for a while
# from a copy of its seed corpus (fuzz/corpus/<target>), so the kept corpus
# only changes by hand. Prints per target the seconds, libFuzzer's runs and
# any finding; exits non-zero if one target found something.
#
#   scripts/fuzz.sh [-t seconds] [-b build-folder] [target ...]
#
# Findings (crash-*, leak-*, timeout-*, oom-*) are kept in
# <build-folder>/findings/<target>/ with the fuzzer's log.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
seconds=600
build=$here/build-fuzz
while getopts "t:b:" opt; do
  case $opt in
    t) seconds=$OPTARG ;;
    b) build=$OPTARG ;;
    *) echo "usage: $0 [-t seconds] [-b build-folder] [target ...]" >&2; exit 2 ;;
  esac
done
shift $((OPTIND - 1))
targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
  for src in "$here"/fuzz/fuzz_*.cpp; do targets+=("$(basename "$src" .cpp)"); done
fi

launcher=()
command -v ccache >/dev/null && launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
cmake -S "$here" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "${launcher[@]}" \
  -DCMAKE_CXX_COMPILER=clang++ -DKESTRINO_FUZZ=ON -DKESTRINO_TESTS=OFF -DKESTRINO_BENCH=OFF >/dev/null
cmake --build "$build" --target "${targets[@]}"

found=0
summary=()
for t in "${targets[@]}"; do
  work=$(mktemp -d)
  cp -r "$here/fuzz/corpus/$t/." "$work/"
  findings=$build/findings/$t
  rm -rf "$findings" && mkdir -p "$findings"
  # One target at a time at the lowest priority: the machine is shared.
  set +e
  nice -n 19 "$build/fuzz/$t" -max_total_time="$seconds" -print_final_stats=1 \
    -artifact_prefix="$findings/" "$work" >"$findings/log" 2>&1
  status=$?
  set -e
  rm -rf "$work"
  done_line=$(grep -Eo 'Done [0-9]+ runs in [0-9]+ second' "$findings/log" | tail -1 || true)
  runs=$(awk '{print $2}' <<<"$done_line")
  took=$(awk '{print $5}' <<<"$done_line")
  artifacts=$(cd "$findings" && ls | grep -Ev '^log$' | tr '\n' ' ' || true)
  if [ "$status" -ne 0 ] || [ -n "$artifacts" ]; then
    found=1
    finding="exit $status ${artifacts:-(see $findings/log)}"
  else
    finding=none
  fi
  summary+=("$(printf '%-14s %8s %14s  %s' "$t" "${took:-?}" "${runs:-?}" "$finding")")
  echo "${summary[-1]}"
done

printf '\n%-14s %8s %14s  %s\n' target seconds runs finding
printf '%s\n' "${summary[@]}"
exit $found
