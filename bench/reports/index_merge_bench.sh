#!/usr/bin/env bash
# What the reports' indexes cost a merge: 1,000 new results saved through the table store (as a
# Unit's upload or a merge saves them) into the 1,000,000-row Results table of the report
# benchmarks, once with the indexes and once without them, alternating, five runs each: wall
# and CPU seconds of the save.
#   bench/reports/index_merge_bench.sh [BUILD_DIR] [ROWS]     (default build/, 1000000)
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build=${1:-$root/build}
rows=${2:-1000000}
cmake --build "$build" --target db_bench pq47_template >/dev/null
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

data=$work/data
source "$root/bench/reports/reshape.sh"
report_data_folder "$data" "$rows" # the template carries the indexes
cp "$data/Database.mdb" "$work/with.mdb"
cp "$data/Database.mdb" "$work/without.mdb"
sqlite3 "$work/without.mdb" "DROP INDEX ResultsDatedByMonth; DROP INDEX ResultsUndated"
rm -rf "$data"

echo "machine: $(nproc) cores, $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2 | xargs), load $(cut -d' ' -f1-3 /proc/loadavg)"
echo "Results rows: $rows; file with the indexes $(( $(stat -c %s "$work/with.mdb") / 1048576 )) MB, without $(( $(stat -c %s "$work/without.mdb") / 1048576 )) MB"
for run in 1 2 3 4 5; do
  line="run $run:"
  for kind in without with; do
    cp "$work/$kind.mdb" "$work/run.mdb"
    sqlite3 "$work/run.mdb" "SELECT COUNT(*) FROM Results" >/dev/null # in the page cache
    read -r _ seconds _ _ cpu < <("$build/bench/db/db_bench" save "$work/run.mdb" 1000 /dev/null)
    line+=" $kind the indexes ${seconds} s (${cpu} s CPU);"
  done
  echo "$line"
done
