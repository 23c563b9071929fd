#!/usr/bin/env bash
# pq47ctl export of the Results page on a data folder whose Results table holds 1,000,000 rows,
# side by side with `pq47ctl info` on the same folder (which reads every table too): wall time
# and peak memory of each, one run each after one warm-up run of `info`.
#   bench/app/export_bench.sh [BUILD_DIR] [ROWS]     (default build/, 1000000)
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build=${1:-$root/build}
rows=${2:-1000000}
cmake --build "$build" --target pq47ctl db_bench pq47_template >/dev/null
ctl=$build/src/app/pq47ctl
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export XDG_CONFIG_HOME="$work/config" XDG_RUNTIME_DIR="$work"

# The data folder: the template and a database with the generated Results rows.
data=$work/data
source "$root/bench/datafolder.sh"
results_data_folder "$data" "$rows"

# One run: prints "wall-seconds peak-MB"; the rest is the command.
measure() {
  local s e
  s=$(date +%s.%N)
  /usr/bin/time -f '%M' -o "$work/rss" "$@" >/dev/null
  e=$(date +%s.%N)
  awk -v s="$s" -v e="$e" -v kb="$(tail -1 "$work/rss")" 'BEGIN { printf "%.3f %d", e - s, kb / 1024 }'
}

"$ctl" --data-dir "$data/" info >/dev/null # warm-up: the file in the page cache
read -r info_wall info_rss <<<"$(measure "$ctl" --data-dir "$data/" info)"
read -r export_wall export_rss <<<"$(measure "$ctl" --data-dir "$data/" export Results "$work/results.csv")"
csv_mb=$(( $(stat -c %s "$work/results.csv") / 1048576 ))
csv_lines=$(( $(wc -l <"$work/results.csv") - 2 ))

echo "machine: $(nproc) cores, $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2 | xargs), $(( $(awk '/MemTotal/ { print $2 }' /proc/meminfo) / 1024 )) MB RAM, load $(cut -d' ' -f1-3 /proc/loadavg)"
echo "data folder: $rows Results rows, $(( $(stat -c %s "$data/Database.mdb") / 1048576 )) MB; CSV: $csv_lines lines, $csv_mb MB"
printf '  %-40s %9s %9s\n' "" "seconds" "peak MB"
printf '  %-40s %9.3f %9d\n' "pq47ctl info" "$info_wall" "$info_rss"
printf '  %-40s %9.3f %9d\n' "pq47ctl export Results FILE" "$export_wall" "$export_rss"
echo "memory above pq47ctl info: $(( export_rss - info_rss )) MB (target at most 50)"
