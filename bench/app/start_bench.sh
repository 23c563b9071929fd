#!/usr/bin/env bash
# Start-up of the window program on a data folder whose Results table holds 1,000,000 rows, up
# to the Results page drawn, side by side with `pq47ctl info` on the same folder (which reads
# every table too). Each program runs RUNS times, alternating, after one warm-up run each.
#   bench/app/start_bench.sh [BUILD_DIR] [RUNS] [ROWS]     (default build/, 5, 1000000)
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build=${1:-$root/build}
runs=${2:-5}
rows=${3:-1000000}
cmake --build "$build" --target pq47-start-bench pq47ctl db_bench pq47_template >/dev/null
bench=$build/bench/app/pq47-start-bench
ctl=$build/src/app/pq47ctl
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export XDG_CONFIG_HOME="$work/config" XDG_RUNTIME_DIR="$work" QT_QPA_PLATFORM="${QT_QPA_PLATFORM:-offscreen}"

# The data folder: the template and a database with the generated Results rows.
data=$work/data
source "$root/bench/datafolder.sh"
results_data_folder "$data" "$rows"

# The disclaimer of this version counts as accepted; the data folder is the bench's own.
source "$root/bench/app/common.sh"
app_settings "$bench" "$data"

# One run: appends "wall-seconds peak-kB [drawn main-reached shown]" to the file $1 (the last
# three as the window program reports them); the rest is the command.
measure() {
  local out=$1 s e own
  shift
  s=$(date +%s.%N)
  own=$(/usr/bin/time -f '%M' -o "$work/rss" "$@" 2>>"$work/stderr" | awk '$1 == "start" { print $2, $5, $6 }')
  e=$(date +%s.%N)
  echo "$(awk -v s="$s" -v e="$e" 'BEGIN { printf "%.3f", e - s }') $(tail -1 "$work/rss") $own" >>"$out"
}
run_ctl() { measure "$work/ctl" "$ctl" --data-dir "$data/" info; }
run_app() { measure "$work/app" "$bench"; }

# Warm-up: the file in the page cache for both.
"$ctl" --data-dir "$data/" info >/dev/null
lines=$("$bench" 2>>"$work/stderr" | awk '$1 == "start" { print $4 }')
[ -n "$lines" ] || { cat "$work/stderr" >&2; echo "the window never drew the Results page" >&2; exit 1; }
for _ in $(seq "$runs"); do run_ctl; run_app; done

median() { sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
col() { awk -v k="$2" '{ print $k }' "$work/$1" | median; }
ctl_wall=$(col ctl 1); ctl_rss=$(( $(col ctl 2) / 1024 ))
app_own=$(col app 3); app_main=$(col app 4); app_shown=$(col app 5); app_wall=$(col app 1); app_rss=$(( $(col app 2) / 1024 ))

echo "machine: $(nproc) cores, $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2 | xargs), $(( $(awk '/MemTotal/ { print $2 }' /proc/meminfo) / 1024 )) MB RAM, load $(cut -d' ' -f1-3 /proc/loadavg)"
echo "data folder: $rows Results rows, $(( $(stat -c %s "$data/Database.mdb") / 1048576 )) MB; Results page shows $lines lines"
echo "medians of $runs runs:"
printf '  %-46s %9s %9s\n' "" "seconds" "peak MB"
printf '  %-46s %9.3f %9d\n' "pq47ctl info (whole run)" "$ctl_wall" "$ctl_rss"
printf '  %-46s %9.3f %9d\n' "window: process start to Results page drawn" "$app_own" "$app_rss"
printf '  %-46s %9.3f\n' "window: whole run (closing included)" "$app_wall"
printf '  %-46s %9.3f\n' "window: process start to main" "$app_main"
printf '  %-46s %9.3f\n' "window: process start to window shown" "$app_shown"
echo "  each run, pq47ctl info: $(awk '{ printf "%.2f ", $1 }' "$work/ctl")s; window to page drawn: $(awk '{ printf "%.2f ", $3 }' "$work/app")s"
ratio=$(awk -v a="$app_own" -v c="$ctl_wall" 'BEGIN { printf "%.2f", a / c }')
echo "time ratio: $ratio (target at most 1.3); memory above pq47ctl info: $(( app_rss - ctl_rss )) MB (target at most 60)"
