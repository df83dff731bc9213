#!/usr/bin/env bash
# Starts or stops a private PostgreSQL server on loopback for the tests.
#   pg-test-server.sh start <folder> <port> [name]   prints the environment to export
#   pg-test-server.sh stop  <folder>
# name is the server's cluster_name: "ZadaRAZE" makes it a station server,
# none a foreign one.
# The server listens on 127.0.0.1 only; the superuser "postgres" logs in with
# the password in <folder>/superuser.pass.
set -euo pipefail
cmd=$1 dir=$2
bin=$(ls -d /usr/lib/postgresql/*/bin | sort -V | tail -n 1)
as_owner=()
[ "$(id -u)" -eq 0 ] && as_owner=(runuser -u postgres --)

case "$cmd" in
start)
  port=$3 name=${4:-}
  rm -rf "$dir"; mkdir -p "$dir"
  [ "$(id -u)" -eq 0 ] && chown postgres "$dir"
  pass=$(head -c 18 /dev/urandom | base64 | tr -d '/+=')
  printf '%s\n' "$pass" > "$dir/superuser.pass"
  [ "$(id -u)" -eq 0 ] && chown postgres "$dir/superuser.pass"
  "${as_owner[@]}" "$bin/initdb" -D "$dir/data" -U postgres --pwfile="$dir/superuser.pass" \
      --auth-local=scram-sha-256 --auth-host=scram-sha-256 -E UTF8 --locale=C.UTF-8 >"$dir/initdb.log"
  "${as_owner[@]}" "$bin/pg_ctl" -D "$dir/data" -l "$dir/server.log" -w \
      -o "-c listen_addresses=127.0.0.1 -c port=$port -c unix_socket_directories=$dir -c fsync=off${name:+ -c cluster_name=$name}" start >/dev/null
  echo "export KESTRINO_PG_HOST=127.0.0.1 KESTRINO_PG_PORT=$port KESTRINO_PG_SUPERUSER=postgres KESTRINO_PG_SUPERPASS=$pass"
  ;;
stop)
  [ -d "$dir/data" ] && "${as_owner[@]}" "$bin/pg_ctl" -D "$dir/data" -m fast -w stop >/dev/null || true
  ;;
esac
