#!/usr/bin/env bash
# Prepares a PostgreSQL server to hold the laps of several stations:
#   - the login role usr_vortak (no superuser, no role or database creation,
#     at most 100 connections) with the stations' database password;
#   - the database vortak5, where that role may read, insert, update, delete,
#     create and alter tables, and nothing else;
#   - the server name ZadaRAZE (cluster_name), which tells the stations the
#     server is one of their own, so they share the lap table girifree
#     (on any other server each station keeps girifree<istanza>). The name
#     takes effect at the next server restart.
#
# Usage: prepare-pg-server.sh [--host H] [--port P] [--superuser U]
#                             [--database NAME] [--no-server-name]
# The superuser's password comes from PGPASSWORD (or ~/.pgpass) as for psql;
# the stations' password from KESTRINO_DB_PASSWORD, else the stations'
# built-in default "v" (with a warning when other machines reach the server).
# No password ever goes on a command line, where ps shows it to every user.
# Safe to run again, also twice at once: it changes only what differs.
set -euo pipefail

host=127.0.0.1 port=5432 superuser=postgres database=vortak5 mark=1
while [ $# -gt 0 ]; do
  case "$1" in
    --host) host=$2; shift 2 ;;
    --port) port=$2; shift 2 ;;
    --superuser) superuser=$2; shift 2 ;;
    --database) database=$2; shift 2 ;;
    --no-server-name) mark=0; shift ;;
    *) echo "unknown option: $1" >&2; exit 2 ;;
  esac
done
password=${KESTRINO_DB_PASSWORD:-v}
if [ -z "${KESTRINO_DB_PASSWORD:-}" ]; then
  case "$host" in
    localhost|127.*|::1|/*) ;; # loopback or a socket folder: this machine only
    *) echo "Warning: the stations' database password is the built-in default \"v\" and $host is reached by other machines; set KESTRINO_DB_PASSWORD." >&2 ;;
  esac
fi
# psql reads the password as a variable from its input, quoted for \set:
# backslashes doubled, then quotes doubled.
quoted=${password//\\/\\\\}
quoted=${quoted//\'/\'\'}

psql_as() { # database, then psql arguments
  local db=$1; shift
  psql -X -q -v ON_ERROR_STOP=1 -h "$host" -p "$port" -U "$superuser" -d "$db" "$@"
}

# Names and the password travel as psql variables, quoted by psql itself.
# The advisory lock makes a second preparation wait for this one instead of
# creating the same role at the same time.
{ printf '%s\n' "\\set pw '$quoted'"; cat <<'SQL'; } | psql_as postgres -v role=usr_vortak -v db="$database"
SELECT pg_advisory_lock(hashtext('prepare-pg-server')) \gset
SELECT format('CREATE ROLE %I LOGIN', :'role')
 WHERE NOT EXISTS (SELECT 1 FROM pg_roles WHERE rolname = :'role') \gexec
ALTER ROLE usr_vortak NOSUPERUSER NOCREATEDB NOCREATEROLE NOREPLICATION CONNECTION LIMIT 100;
ALTER ROLE usr_vortak PASSWORD :'pw';
SELECT format('CREATE DATABASE %I', :'db')
 WHERE NOT EXISTS (SELECT 1 FROM pg_database WHERE datname = :'db') \gexec
SELECT format('REVOKE ALL ON DATABASE %I FROM PUBLIC', :'db') \gexec
SELECT format('GRANT CONNECT ON DATABASE %I TO usr_vortak', :'db') \gexec
SQL

psql_as "$database" <<'SQL'
REVOKE ALL ON SCHEMA public FROM PUBLIC;
GRANT USAGE, CREATE ON SCHEMA public TO usr_vortak;
-- Tables the stations create belong to usr_vortak; tables made by hand get
-- the same rights.
GRANT SELECT, INSERT, UPDATE, DELETE ON ALL TABLES IN SCHEMA public TO usr_vortak;
GRANT USAGE, SELECT, UPDATE ON ALL SEQUENCES IN SCHEMA public TO usr_vortak;
ALTER DEFAULT PRIVILEGES IN SCHEMA public GRANT SELECT, INSERT, UPDATE, DELETE ON TABLES TO usr_vortak;
ALTER DEFAULT PRIVILEGES IN SCHEMA public GRANT USAGE, SELECT, UPDATE ON SEQUENCES TO usr_vortak;
SQL

if [ "$mark" = 1 ]; then
  psql_as postgres -c "ALTER SYSTEM SET cluster_name = 'ZadaRAZE'"
  current=$(psql_as postgres -At -c "SHOW cluster_name")
  [ "$current" = ZadaRAZE ] || echo "Restart the PostgreSQL server so that it is named ZadaRAZE." >&2
fi
echo "Database $database on $host:$port is ready for the stations."
