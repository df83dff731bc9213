#!/usr/bin/env bash
# Installs what is missing, builds, and starts the station on its embedded
# database with a simulated decoder, so that laps appear at once.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
"$here/scripts/install-deps.sh"
"$here/scripts/build.sh" "$here/build"
exec "$here/scripts/demo-station.sh" "$here/build" "$@"
