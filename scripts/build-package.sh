#!/usr/bin/env bash
# Builds the Debian package of the station in a build folder of its own
# (default: build-package) and prints its path. Install it with
#   sudo apt install ./vortak-kestrino_*.deb
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$here/build-package}
"$here/scripts/install-deps.sh"
# Only what the package holds: no tests, benchmarks or fuzzers. The debug
# information is stripped from the packaged programs.
"$here/scripts/build.sh" "$build" -DKESTRINO_TESTS=OFF -DKESTRINO_BENCH=OFF
cpack --config "$build/CPackConfig.cmake" -B "$build/package" >/dev/null
ls "$build"/package/vortak-kestrino_*.deb
