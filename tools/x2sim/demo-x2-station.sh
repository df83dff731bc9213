#!/usr/bin/env bash
# Starts the X2 demonstration station (kestrino-x2demo) from a build folder,
# in a station folder of its own (.run/x2/ beside the sources): its five
# points read the loops of the simulated X2 system. Without a display it runs
# on the offscreen platform; `nc 127.0.0.1 6648` shows its lap feed.
set -euo pipefail
here=$(cd "$(dirname "$0")/../.." && pwd)
build=${1:-$here/build}
run=${KESTRINO_RUN_DIR:-$here/.run/x2}

mkdir -p "$run/config/Dralvine" "$run/data"
settings=$run/config/Dralvine/VortakFree.ini
if [ ! -f "$settings" ]; then
  cat > "$settings" <<INI
[General]
tipoTransp=6
porta1=x2.demo
porta2=x2.demo
porta3=x2.demo
porta4=x2.demo
porta5=x2.demo
INI
fi

export XDG_CONFIG_HOME=$run/config XDG_DATA_HOME=$run/data
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  export QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen}
  echo "No display: the station runs offscreen; watch the lap feed with: nc 127.0.0.1 6648"
fi
echo "Simulated X2 system x2.demo in the station's process; station data in $run"
exec "$build/tools/x2sim/kestrino-x2demo"
