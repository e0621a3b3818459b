#!/bin/sh
# A throwaway PostgreSQL cluster for the tests' server leg.
#   pg_test_cluster.sh start STATE BOOKKEEP_SQL   initdb + pg_ctl start on a Unix socket in a new temporary
#                                                 folder (no TCP), the template database bk_template with
#                                                 the program's tables; STATE gets the connection string
#   pg_test_cluster.sh stop STATE                 stops the cluster and removes its folder
# Without the server binaries STATE says "none" and the server leg skips, except under CI (CI=true or
# .ci/run), where a missing server fails the run.
set -eu
command=$1
state=$2
bindir=/usr/lib/postgresql/15/bin
[ -x "$bindir/initdb" ] || bindir=$(pg_config --bindir 2>/dev/null || echo /nonexistent)

as_owner() {
  if [ "$(id -u)" = 0 ]; then runuser -u postgres -- "$@"; else "$@"; fi
}

case $command in
start)
  sql=$3
  if [ ! -x "$bindir/initdb" ]; then
    if [ "${CI:-}" = true ] || [ -e "$(dirname "$0")/../.ci/run" ]; then
      echo "PostgreSQL 15 is not installed (postgresql-15): the server leg cannot run" >&2
      exit 1
    fi
    echo none > "$state"
    exit 0
  fi
  # The socket's path must stay short (about 100 bytes).
  dir=$(mktemp -d /tmp/bkpg.XXXXXX)
  [ "$(id -u)" = 0 ] && chown postgres "$dir"
  as_owner "$bindir/initdb" -D "$dir/data" -U bk --auth=trust -E UTF8 --locale=C.UTF-8 --no-sync >"$dir/initdb.log" 2>&1 ||
    { cat "$dir/initdb.log" >&2; exit 1; }
  as_owner "$bindir/pg_ctl" -D "$dir/data" -w -l "$dir/server.log" -o \
    "-c listen_addresses='' -k $dir -p 5599 -c fsync=off -c synchronous_commit=off -c full_page_writes=off -c max_connections=60" \
    start >/dev/null || { cat "$dir/server.log" >&2; exit 1; }
  conn="host=$dir port=5599 user=bk"
  printf '%s\n%s\n' "$conn" "$dir" > "$state"
  as_owner "$bindir/psql" -q -h "$dir" -p 5599 -U bk -d postgres -c "CREATE DATABASE bk_template" >/dev/null
  "$sql" --create "$conn dbname=bk_template"
  ;;
stop)
  [ -f "$state" ] || exit 0
  dir=$(sed -n 2p "$state")
  if [ -n "$dir" ] && [ -d "$dir/data" ]; then
    as_owner "$bindir/pg_ctl" -D "$dir/data" -m fast -w stop >/dev/null || true
    rm -rf "$dir"
  fi
  rm -f "$state"
  ;;
esac
