#!/usr/bin/env bash
# Starts or stops a private PostgreSQL server on loopback for the tests.
#   pg-test-server.sh start  <folder> [port|auto] [name]   prints the environment to export
#   pg-test-server.sh stop   <folder>                      the server goes away, its data stays
#   pg-test-server.sh resume <folder>                      the same server, data and port again
# name is the server's cluster_name: "ZadaRAZE" makes it a station server,
# none a foreign one. With "auto" (the default) the server takes a free port:
# a port another program holds makes the start fail, and the next one is
# tried, so nothing depends on which ports happen to be free.
# The server listens on 127.0.0.1 only; the superuser "postgres" logs in with
# the password in <folder>/superuser.pass.
set -euo pipefail
cmd=$1 dir=$2
bin=$(ls -d /usr/lib/postgresql/*/bin | sort -V | tail -n 1)
as_owner=()
[ "$(id -u)" -eq 0 ] && as_owner=(runuser -u postgres --)

run_server() { # the settings live in postgresql.conf, so resume needs none
  "${as_owner[@]}" "$bin/pg_ctl" -D "$dir/data" -l "$dir/server.log" -w -t 60 start >/dev/null 2>&1
}

case "$cmd" in
start)
  wanted=${3:-auto} name=${4:-}
  rm -rf "$dir"; mkdir -p "$dir"
  [ "$(id -u)" -eq 0 ] && chown postgres "$dir"
  pass=$(head -c 18 /dev/urandom | base64 | tr -d '/+=')
  printf '%s\n' "$pass" > "$dir/superuser.pass"
  [ "$(id -u)" -eq 0 ] && chown postgres "$dir/superuser.pass"
  "${as_owner[@]}" "$bin/initdb" -D "$dir/data" -U postgres --pwfile="$dir/superuser.pass" \
      --auth-local=scram-sha-256 --auth-host=scram-sha-256 -E UTF8 --locale=C.UTF-8 >"$dir/initdb.log"
  {
    echo "listen_addresses = '127.0.0.1'"
    echo "unix_socket_directories = '$dir'"
    echo "fsync = off"
    if [ -n "$name" ]; then echo "cluster_name = '$name'"; fi
  } >> "$dir/data/postgresql.conf"
  if [ "$wanted" = auto ]; then
    candidates=$(shuf -i 20000-59999 -n 20)
  else
    candidates=$wanted
  fi
  port=
  for p in $candidates; do
    echo "port = $p" >> "$dir/data/postgresql.conf" # the last line wins
    if run_server; then port=$p; break; fi
  done
  if [ -z "$port" ]; then
    echo "PostgreSQL did not start on any of: $candidates (see $dir/server.log)" >&2
    exit 1
  fi
  echo "export KESTRINO_PG_HOST=127.0.0.1 KESTRINO_PG_PORT=$port KESTRINO_PG_SUPERUSER=postgres KESTRINO_PG_SUPERPASS=$pass"
  ;;
resume)
  run_server
  ;;
stop)
  [ -d "$dir/data" ] && "${as_owner[@]}" "$bin/pg_ctl" -D "$dir/data" -m fast -w stop >/dev/null 2>&1 || true
  ;;
*)
  echo "unknown command: $cmd" >&2
  exit 2
  ;;
esac
