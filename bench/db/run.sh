#!/usr/bin/env bash
# Table store benchmark, side by side with the sqlite3 shell doing the same work.
#   bench/db/run.sh [BUILD_DIR]     (default build/, configured with benchmarks on)
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build=${1:-$root/build}
cmake --build "$build" --target db_bench pq47_template >/dev/null
bench=$build/bench/db/db_bench
template=$build/resources/Default.mdb
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

seconds() { local s e; s=$(date +%s.%N); "$@" >/dev/null; e=$(date +%s.%N); echo "$e - $s" | bc; }

echo "machine: $(nproc) cores, $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2 | xargs)"
for rows in 100000 1000000; do
  db=$work/results-$rows.mdb
  cp "$template" "$db"; chmod u+w "$db"
  "$bench" generate "$db" "$rows"
  shell=$(seconds sqlite3 "$db" "SELECT * FROM Results ORDER BY UID")
  ours=$("$bench" read "$db")
  echo "read $rows rows: shell ${shell}s, table store $(echo "$ours" | cut -d' ' -f2)s, peak $(( $(echo "$ours" | cut -d' ' -f3) / 1024 )) MB"
done

db=$work/results-100000.mdb
cp "$db" "$work/shell.mdb"
ours=$("$bench" save "$db" 10000 "$work/insert.sql")
shell=$(seconds sh -c "sqlite3 '$work/shell.mdb' < '$work/insert.sql'")
echo "save 10000 new rows: shell ${shell}s (one transaction), table store $(echo "$ours" | cut -d' ' -f2)s"

cp "$template" "$work/uids.mdb"; chmod u+w "$work/uids.mdb"
ours=$("$bench" uids "$work/uids.mdb" 1000)
echo "identifiers for 1000 merged results: one update each $(echo "$ours" | cut -d' ' -f2)s, one step $(echo "$ours" | cut -d' ' -f3)s"

mkdir -p "$work/upgrade"
cp "$template" "$work/upgrade/Default.mdb"
cp "$work/results-1000000.mdb" "$work/upgrade/Database.mdb"
sqlite3 "$work/upgrade/Database.mdb" "UPDATE Settings SET DBVersion='105002'"
ours=$("$bench" upgrade "$work/upgrade")
echo "upgrade of 1000000 rows: $(echo "$ours" | cut -d' ' -f2)s, peak $(( $(echo "$ours" | cut -d' ' -f3) / 1024 )) MB"
