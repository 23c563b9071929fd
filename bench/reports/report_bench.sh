#!/usr/bin/env bash
# pq47ctl report on a data folder whose Results table holds 1,000,000 rows (3 years, 20 sites,
# 400 locations, the four classes), side by side with the sqlite3 shell running the equivalent
# query on the same file: wall time and peak memory of each, one run each after a warm-up.
#   bench/reports/report_bench.sh [BUILD_DIR] [ROWS]     (default build/, 1000000)
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build=${1:-$root/build}
rows=${2:-1000000}
cmake --build "$build" --target pq47ctl db_bench pq47_template >/dev/null
ctl=$build/src/app/pq47ctl
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export XDG_CONFIG_HOME="$work/config" XDG_RUNTIME_DIR="$work"

# The data folder: the template and a database with the generated Results rows, reshaped.
data=$work/data
db=$data/Database.mdb
source "$root/bench/reports/reshape.sh"
report_data_folder "$data" "$rows"
order="PARTITION BY Site, Location, Protocol ORDER BY TimeDate, ResultID"
failures_sql="SELECT * FROM (SELECT ResultID, TimeDate, Site, Location, Protocol, Result, Band,
  Status, LEAD(ResultID) OVER ($order), LEAD(TimeDate) OVER ($order), LEAD(Status) OVER ($order),
  MAX($(flag 1)) OVER ($order ROWS BETWEEN 1 FOLLOWING AND UNBOUNDED FOLLOWING)
  FROM Results WHERE UID <> 0 AND $valid) WHERE trim(Status) = '3' ORDER BY TimeDate, ResultID"
worst_sql="SELECT Site, Location, COUNT(*), SUM($(flag 3)),
  SUM(CASE WHEN trim(Status) = '3' AND trim(p) = '3' THEN 1 ELSE 0 END),
  MAX(CASE WHEN trim(Status) = '3' THEN TimeDate END) FROM (SELECT Site, Location, TimeDate,
  Status, LAG(Status) OVER ($order) AS p FROM Results WHERE UID <> 0 AND $valid) GROUP BY 1, 2"

# One run: prints "wall-seconds peak-MB"; the rest is the command (its output to $work/out).
measure() {
  local s e
  s=$(date +%s.%N)
  /usr/bin/time -f '%M' -o "$work/rss" "$@" >"$work/out" 2>/dev/null
  e=$(date +%s.%N)
  awk -v s="$s" -v e="$e" -v kb="$(tail -1 "$work/rss")" 'BEGIN { printf "%.3f %d", e - s, kb / 1024 }'
}

sqlite3 "$db" "SELECT COUNT(*) FROM Results" >/dev/null # warm-up: the file in the page cache
echo "machine: $(nproc) cores, $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2 | xargs), $(( $(awk '/MemTotal/ { print $2 }' /proc/meminfo) / 1024 )) MB RAM, load $(cut -d' ' -f1-3 /proc/loadavg)"
echo "data folder: $rows Results rows, $(( $(stat -c %s "$db") / 1048576 )) MB"
printf '  %-60s %9s %9s %9s\n' "" "seconds" "peak MB" "ratio"
for kind in summary failures worst; do
  case $kind in
    summary) args=(summary --by location --period month); sql=$summary_sql ;;
    failures) args=(failures); sql=$failures_sql ;;
    worst) args=(worst --top 0); sql=$worst_sql ;;
  esac
  read -r shell_wall shell_rss <<<"$(measure sqlite3 "$db" "$sql")"
  read -r ctl_wall ctl_rss <<<"$(measure "$ctl" --data-dir "$data/" report "${args[@]}" "$work/$kind.csv")"
  printf '  %-60s %9.3f %9d\n' "sqlite3 shell, the $kind query" "$shell_wall" "$shell_rss"
  printf '  %-60s %9.3f %9d %9.2f\n' "pq47ctl report ${args[*]} FILE.csv" "$ctl_wall" "$ctl_rss" \
    "$(awk -v a="$ctl_wall" -v b="$shell_wall" 'BEGIN { print a / b }')"
done
