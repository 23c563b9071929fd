#!/usr/bin/env bash
# The reports window opened to its Summary tab over a data folder whose Results table holds
# 1,000,000 rows (3 years, 20 sites, 400 locations, the four classes), side by side with the
# sqlite3 shell running the summary's GROUP BY on the same file; three runs each after a warm-up.
#   bench/reports/view_bench.sh [BUILD_DIR] [ROWS]     (default build/, 1000000)
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build=${1:-$root/build}
rows=${2:-1000000}
[ -n "${NO_BUILD:-}" ] || cmake --build "$build" --target pq47-view-bench db_bench pq47_template >/dev/null
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export XDG_CONFIG_HOME="$work/config" XDG_RUNTIME_DIR="$work" QT_QPA_PLATFORM=offscreen

data=$work/data
db=$data/Database.mdb
source "$root/bench/reports/reshape.sh"
report_data_folder "$data" "$rows"

sqlite3 "$db" "SELECT COUNT(*) FROM Results" >/dev/null # warm-up: the file in the page cache
echo "machine: $(nproc) cores, $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2 | xargs), load $(cut -d' ' -f1-3 /proc/loadavg)"
echo "data folder: $rows Results rows, $(( $(stat -c %s "$db") / 1048576 )) MB"
for run in 1 2 3; do
  s=$(date +%s.%N)
  groups=$(sqlite3 "$db" "$summary_sql" | wc -l)
  e=$(date +%s.%N)
  shell=$(awk -v s="$s" -v e="$e" 'BEGIN { printf "%.3f", e - s }')
  read -r _ view shown cpu <<<"$("$build/bench/reports/pq47-view-bench" "$data")"
  echo "run $run: sqlite3 shell summary GROUP BY $shell s ($groups rows); reports window to the Summary tab shown $view s ($shown rows, $cpu s of CPU)"
done
