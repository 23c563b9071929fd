#!/usr/bin/env bash
# The table store on a PostgreSQL server, side by side with psql doing the same work, on a
# private cluster (fsync on, as a site's server runs):
# - reads 1,000,000 Results rows (CW32Database::ReadTable) against
#   psql's COPY (SELECT * FROM "Results" ORDER BY "UID") TO STDOUT into /dev/null;
# - saves 10,000 new rows (CW32Database::SaveTable) against psql running the same 10,000
#   INSERT statements in one transaction.
# Usage: bench/db/pg_bench.sh [BUILD_DIR] [ROWS]   (default build/, 1000000)
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build=$(cd "${1:-$root/build}" && pwd)
rows=${2:-1000000}
cmake --build "$build" --target db_bench pq47ctl pq47_template >/dev/null
bench=$build/bench/db/db_bench
work=$(mktemp -d)
chmod 755 "$work"
source "$root/bench/pgcluster.sh"
trap 'pg_stop; rm -rf "$work"' EXIT
pg_start "$work"

seconds() { local s e; s=$(date +%s.%N); "$@" >/dev/null; e=$(date +%s.%N); echo "$e - $s" | bc; }

echo "machine: $(nproc) cores, $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2 | xargs)"
pg_psql postgres -c "CREATE DATABASE bench"
target=$(pg_target bench)
"$build/src/app/pq47ctl" --database "$target" db init >/dev/null
# The same realistic rows as the file benchmark, moved over with COPY.
cp "$build/resources/Default.mdb" "$work/rows.mdb"; chmod u+w "$work/rows.mdb"
"$bench" generate "$work/rows.mdb" "$rows"
sqlite3 -csv "$work/rows.mdb" "SELECT * FROM Results WHERE UID > 0" |
  pg_psql bench -c "\\copy \"Results\" FROM STDIN CSV"
pg_psql bench -c "UPDATE \"Pages\" SET \"NextUID\" = '$((rows + 1))' WHERE \"Table\" = 'Results'" \
  -c "VACUUM ANALYZE \"Results\""

for run in 1 2; do
  shell=$(seconds pg_psql bench -c "COPY (SELECT * FROM \"Results\" ORDER BY \"UID\") TO STDOUT")
  ours=$("$bench" read "$target")
  echo "read $rows rows ($run): psql COPY ${shell}s, table store $(echo "$ours" | cut -d' ' -f2)s, peak $(( $(echo "$ours" | cut -d' ' -f3) / 1024 )) MB"
done

for run in 1 2; do
  ours=$("$bench" save "$target" 10000 "$work/insert.sql")
  # psql inserts the same rows again under other UIDs (the file holds the table store's UIDs).
  sed -e "s/^INSERT INTO \"Results\" VALUES ('\([0-9]*\)'/INSERT INTO \"Results\" VALUES ('\1'+5000000/" \
      -e "s/'KA-ROVA\//'PSQL\//" "$work/insert.sql" >"$work/psql.sql"
  shell=$(seconds pg_psql bench -f "$work/psql.sql")
  echo "save 10000 new rows ($run): psql ${shell}s (one transaction), table store $(echo "$ours" | cut -d' ' -f2)s"
  pg_psql bench -c "DELETE FROM \"Results\" WHERE \"UID\" > $rows" -c "VACUUM \"Results\""
done
