#!/usr/bin/env bash
# Installs what is missing, builds, starts a private PostgreSQL server on
# loopback and runs every test with ctest.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
"$here/scripts/install-deps.sh"
build=$here/build-tests
"$here/scripts/build.sh" "$build"

pgdir=$(mktemp -d /tmp/kestrino-pg.XXXXXX)
chmod 755 "$pgdir"
trap '"$here/scripts/pg-test-server.sh" stop "$pgdir"/pg; rm -rf "$pgdir"' EXIT
eval "$("$here/scripts/pg-test-server.sh" start "$pgdir"/pg "${KESTRINO_PG_TEST_PORT:-auto}" ZadaRAZE)"
# The PostgreSQL cases fail instead of skipping when the server is missing.
export KESTRINO_PG_REQUIRED=1

export QT_QPA_PLATFORM=offscreen
cd "$build"
ctest --output-on-failure --timeout 600 -j "$(nproc)" "$@"
