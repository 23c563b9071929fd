#!/usr/bin/env bash
# pq47ctl report on a private PostgreSQL server whose Results table holds 1,000,000 rows (the
# rows of report_bench.sh), side by side with psql running the equivalent query: wall time and
# peak memory of each, one run each after a warm-up.
#   bench/reports/report_server_bench.sh [BUILD_DIR] [ROWS]     (default build/, 1000000)
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build=${1:-$root/build}
rows=${2:-1000000}
cmake --build "$build" --target pq47ctl db_bench pq47_template >/dev/null
ctl=$build/src/app/pq47ctl
work=$(mktemp -d)
export XDG_CONFIG_HOME="$work/config" XDG_RUNTIME_DIR="$work"
source "$root/bench/pgcluster.sh"
trap 'pg_stop; rm -rf "$work"' EXIT
pg_start "$work"

# The rows: generated into a file as report_bench.sh makes them, moved over with COPY.
file=$work/rows.mdb
cp "$build/resources/Default.mdb" "$file"; chmod u+w "$file"
"$build/bench/db/db_bench" generate "$file" "$rows" >/dev/null
source "$root/bench/reports/reshape.sh"
reshape "$file"
pg_psql postgres -c "CREATE DATABASE bench"
target=$(pg_target bench)
"$ctl" --database "$target" db init >/dev/null
sqlite3 -csv "$file" "SELECT * FROM Results WHERE UID > 0" |
  pg_psql bench -c "\\copy \"Results\" FROM STDIN CSV"
pg_psql bench -c "VACUUM ANALYZE \"Results\""

valid="\"TimeDate\" ~ '^[0-9]{10}\$'"
flag() { echo "CASE WHEN trim(\"Status\") = '$1' THEN 1 ELSE 0 END"; }
summary_sql="SELECT \"Site\", \"Location\", substr(\"TimeDate\", 1, 4), COUNT(*), SUM($(flag 1)),
  SUM($(flag 2)), SUM($(flag 3)) FROM \"Results\" WHERE \"UID\" <> 0 AND $valid GROUP BY 1, 2, 3"

measure() {
  local s e
  s=$(date +%s.%N)
  /usr/bin/time -f '%M' -o "$work/rss" "$@" >"$work/out" 2>/dev/null
  e=$(date +%s.%N)
  awk -v s="$s" -v e="$e" -v kb="$(tail -1 "$work/rss")" 'BEGIN { printf "%.3f %d", e - s, kb / 1024 }'
}

pg_psql bench -c "SELECT COUNT(*) FROM \"Results\"" >/dev/null # warm-up
echo "machine: $(nproc) cores, $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2 | xargs), load $(cut -d' ' -f1-3 /proc/loadavg)"
printf '  %-60s %9s %9s %9s\n' "" "seconds" "peak MB" "ratio"
read -r shell_wall shell_rss <<<"$(measure "$pgbin/psql" -X -q -A -t -d "$target" -c "$summary_sql")"
read -r ctl_wall ctl_rss <<<"$(measure "$ctl" --database "$target" report summary --by location --period month "$work/summary.csv")"
printf '  %-60s %9.3f %9d\n' "psql, the summary query" "$shell_wall" "$shell_rss"
printf '  %-60s %9.3f %9d %9.2f\n' "pq47ctl --database report summary FILE.csv" "$ctl_wall" \
  "$ctl_rss" "$(awk -v a="$ctl_wall" -v b="$shell_wall" 'BEGIN { print a / b }')"
