#!/usr/bin/env bash
# pq47ctl report pack for one year of one site (20 locations) of the 1,000,000-row Results table
# of the report benchmarks, every chart included: wall time, CPU time (user + system, which a
# shared machine's load does not stretch) and peak memory, one run after a warm-up, beside the
# summary CSV of the same results as a yardstick.
#   bench/reports/pack_bench.sh [BUILD_DIR] [ROWS]     (default build/, 1000000)
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build=${1:-$root/build}
rows=${2:-1000000}
cmake --build "$build" --target pq47ctl db_bench pq47_template >/dev/null
ctl=$build/src/app/pq47ctl
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export XDG_CONFIG_HOME="$work/config" XDG_RUNTIME_DIR="$work"

data=$work/data
db=$data/Database.mdb
source "$root/bench/datafolder.sh"
results_data_folder "$data" "$rows" >/dev/null
source "$root/bench/reports/reshape.sh"
reshape "$db"
# The reshaped rows give every site one status; the pack's site gets a plant's mix instead:
# about 70 % Pass, 15 % Caution, 10 % Fail, 5 % Other, and results spread over four decades.
sqlite3 "$db" "UPDATE Results SET Status = CASE WHEN (UID / 20 * 7 + UID / 7) % 20 < 14 THEN '1'
  WHEN (UID / 20 * 7 + UID / 7) % 20 < 17 THEN '2' WHEN (UID / 20 * 7 + UID / 7) % 20 < 19 THEN '3'
  ELSE '4' END, Result = CAST((UID * 37) % 12000 / (1 + UID % 7) AS TEXT),
  LLimit = '150', ULimit = '300' WHERE Site = 'Site 07'
  ; UPDATE Results SET Protocol = 'ATP Surface', Band = CASE Status WHEN '1' THEN 'Pass'
  WHEN '2' THEN 'Caution' WHEN '3' THEN 'Fail' ELSE '' END WHERE Site = 'Site 07'"
range=(--site "Site 07" --from 2026-01-01 --to 2026-12-31)

measure() {
  local s e
  s=$(date +%s.%N)
  /usr/bin/time -f '%U %S %M' -o "$work/rss" "$@" >"$work/out" 2>/dev/null
  e=$(date +%s.%N)
  read -r user sys kb < <(tail -1 "$work/rss")
  awk -v s="$s" -v e="$e" -v u="$user" -v y="$sys" -v kb="$kb" \
    'BEGIN { printf "%.3f %.2f %d", e - s, u + y, kb / 1024 }'
}

sqlite3 "$db" "SELECT COUNT(*) FROM Results" >/dev/null # warm-up: the file in the page cache
echo "machine: $(nproc) cores, $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2 | xargs), $(( $(awk '/MemTotal/ { print $2 }' /proc/meminfo) / 1024 )) MB RAM, load $(cut -d' ' -f1-3 /proc/loadavg)"
echo "data folder: $rows Results rows; the pack's results: $(sqlite3 "$db" "SELECT COUNT(*) FROM Results WHERE Site = 'Site 07' AND TimeDate LIKE '26%'")"
printf '  %-72s %9s %9s %9s\n' "" "seconds" "CPU s" "peak MB"
read -r wall cpu rss <<<"$(measure "$ctl" --data-dir "$data/" report summary "${range[@]}" "$work/summary.csv")"
printf '  %-72s %9.3f %9.2f %9d\n' "pq47ctl report summary ${range[*]} FILE.csv" "$wall" "$cpu" "$rss"
read -r wall cpu rss <<<"$(measure "$ctl" --data-dir "$data/" report pack "${range[@]}" "$work/pack.pdf")"
printf '  %-72s %9.3f %9.2f %9d\n' "pq47ctl report pack ${range[*]} FILE.pdf" "$wall" "$cpu" "$rss"
echo "pack: $(pdfinfo "$work/pack.pdf" | awk '/^Pages:/ { print $2 }') pages, $(( $(stat -c %s "$work/pack.pdf") / 1024 )) KB"
[ -z "${PACK_KEEP:-}" ] || cp "$work/pack.pdf" "$PACK_KEEP" # to look at
