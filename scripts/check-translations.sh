#!/usr/bin/env bash
# Fails while a text of the program has no English.
#
#   check-translations.sh <file.ts> <lupdate> [lupdate options...]
#
# lupdate brings a copy of the .ts up to date with the sources first, so a
# text written since the .ts was last updated counts as missing too. The
# copy may then hold no unfinished message, no empty translation, and no
# vanished or obsolete one (a text gone from the sources: run the build
# target update_translations to drop it).
set -euo pipefail
ts=$1
shift
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
copy=$work/$(basename "$ts")
cp "$ts" "$copy"
"$@" -ts "$copy" >"$work/lupdate.log" 2>&1 || { cat "$work/lupdate.log"; exit 1; }

problems=$(grep -n -B2 -E 'type="(unfinished|vanished|obsolete)"|<translation>\s*</translation>|<translation/>' "$copy" || true)
if [ -n "$problems" ]; then
  echo "Texts without their English in $ts (after lupdate from the sources):"
  echo "$problems"
  exit 1
fi
echo "Every text has its English: $(grep -c '<message' "$copy") messages."
