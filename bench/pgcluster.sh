# Sourced by the server benchmarks: a private PostgreSQL cluster in a temporary folder, on a
# Unix socket in that folder only, run as "nobody" when the caller is root. After
# `pg_start DIR`, $PGTARGET_BASE names the cluster ("postgresql:///DB?host=...") and `pg_stop`
# ends it.
pgbin=$(ls -d /usr/lib/postgresql/*/bin | sort -V | tail -n 1)
pg_as() { if [ "$(id -u)" -eq 0 ]; then runuser -u nobody -- "$@"; else "$@"; fi; }
pg_start() {
  pgdir=$1
  pguser=$(id -un)
  if [ "$(id -u)" -eq 0 ]; then chown nobody "$pgdir"; pguser=nobody; fi
  pgport=$((20000 + RANDOM % 20000))
  pg_as "$pgbin/initdb" -D "$pgdir/data" -A trust -E UTF8 --locale=C >/dev/null
  pg_as "$pgbin/pg_ctl" -D "$pgdir/data" -w -l "$pgdir/server.log" \
    -o "-k $pgdir -p $pgport -c listen_addresses='' -c max_connections=60" start >/dev/null
  PGTARGET_BASE="host=$pgdir port=$pgport user=$pguser"
}
pg_stop() { pg_as "$pgbin/pg_ctl" -D "$pgdir/data" -w -m fast stop >/dev/null || true; }
pg_target() { echo "postgresql:///$1?host=$pgdir&port=$pgport&user=$pguser"; }
pg_psql() { local db=$1; shift; "$pgbin/psql" -X -q -A -t -v ON_ERROR_STOP=1 -d "$(pg_target "$db")" "$@"; }
