#!/usr/bin/env bash
# Takes the pictures of the operator's guide (docs/GUIDE.md) into
# docs/pictures/, which git does not keep. The operator's day test (and the
# kart map test) walks through the real window offscreen, on a 1366 x 768
# screen, with the P3 decoder simulator bringing the karts, and grabs each
# window and dialog as it goes; the sheets it printed are turned into
# pictures by pdftoppm.
#
#   scripts/guide-pictures.sh [build folder]
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$here/build}
out=$here/docs/pictures

cmake --build "$build" --target tst_operatorday tst_kartmap kestrino-p3sim >/dev/null
mkdir -p "$out"
rm -f "$out"/*.png "$out"/*.pdf
for name in tst_operatorday tst_kartmap; do
  test=$(find "$build/tests" -name "$name" -type f -perm -u+x | head -n 1)
  KESTRINO_GUIDE_PICTURES=$out \
  QT_QPA_PLATFORM="offscreen:configfile=$here/tests/fixtures/screens/1366x768.json" \
    "$test" -silent
done
for pdf in "$out"/*.pdf; do
  pdftoppm -png -r 70 -singlefile "$pdf" "${pdf%.pdf}"
  rm "$pdf"
done
ls "$out"
