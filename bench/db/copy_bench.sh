#!/usr/bin/env bash
# pq47ctl db copy against psql's \copy of the same rows, on a private cluster (fsync on, as a
# site's server runs). The file holds ROWS realistic results (as the table store benchmark
# makes them); each side starts from a server database fresh from `pq47ctl db init`:
# - psql: sqlite3 -csv writes the rows, psql \copy puts them into "Results" (no checks at all);
# - ours: pq47ctl db copy FILE (the merge: ResultIDs looked up, new UIDs, one transaction);
# - again: the same copy a second time, when every result is already there.
# Wall time and peak memory (RSS) by /usr/bin/time.
# Usage: bench/db/copy_bench.sh [BUILD_DIR] [ROWS]   (default build/, 1000000)
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build=$(cd "${1:-$root/build}" && pwd)
rows=${2:-1000000}
cmake --build "$build" --target db_bench pq47ctl pq47_template >/dev/null
ctl=$build/src/app/pq47ctl
work=$(mktemp -d)
chmod 755 "$work"
source "$root/bench/pgcluster.sh"
trap 'pg_stop; rm -rf "$work"' EXIT
pg_start "$work"

echo "machine: $(nproc) cores, $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2 | xargs), load $(cut -d' ' -f1-3 /proc/loadavg)"
cp "$build/resources/Default.mdb" "$work/rows.mdb"; chmod u+w "$work/rows.mdb"
"$build/bench/db/db_bench" generate "$work/rows.mdb" "$rows" >/dev/null
chmod 644 "$work/rows.mdb"

fresh() { # a database made by db init
  pg_psql postgres -c "SET client_min_messages = warning" -c "DROP DATABASE IF EXISTS $1" \
    -c "CREATE DATABASE $1"
  "$ctl" --database "$(pg_target "$1")" db init >/dev/null
}
measure() { # wall seconds and peak RSS in MB of a command
  /usr/bin/time -f "%e %M" -o "$work/time" "$@" >/dev/null
  awk '{ printf "%ss, peak %d MB", $1, $2 / 1024 }' "$work/time"
}

for run in 1 2; do
  fresh shell
  shell=$(measure sh -c "sqlite3 -csv '$work/rows.mdb' 'SELECT * FROM Results WHERE UID > 0' |
    '$pgbin/psql' -X -q -v ON_ERROR_STOP=1 -d '$(pg_target shell)' -c '\\copy \"Results\" FROM STDIN CSV'")
  fresh ours
  ours=$(measure "$ctl" --database "$(pg_target ours)" db copy "$work/rows.mdb")
  again=$(measure "$ctl" --database "$(pg_target ours)" db copy "$work/rows.mdb")
  stored=$(pg_psql ours -c "SELECT count(*) FROM \"Results\" WHERE \"UID\" <> 0")
  echo "copy $rows rows ($run): psql \\copy $shell; db copy $ours ($stored stored); again $again"
done
