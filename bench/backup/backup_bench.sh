#!/usr/bin/env bash
# pq47ctl backup of a data folder whose Results table holds 1,000,000 rows, side by side with
# the sqlite3 shell's .backup of the same file in the same run: wall time of each, one run each
# after one warm-up read of the file.
#   bench/backup/backup_bench.sh [BUILD_DIR] [ROWS]     (default build/, 1000000)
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
source "$root/bench/datafolder.sh"
results_data_folder "$data" "$rows"

seconds() { # seconds COMMAND...: wall time of one run
  local s e
  s=$(date +%s.%N)
  "$@" >/dev/null
  e=$(date +%s.%N)
  awk -v s="$s" -v e="$e" 'BEGIN { printf "%.3f", e - s }'
}

cat "$data/Database.mdb" >/dev/null # warm-up: the file in the page cache
shell=$(seconds sqlite3 "$data/Database.mdb" ".backup '$work/shell.mdb'")
ours=$(seconds "$ctl" --data-dir "$data/" backup "$work/ctl.mdb")
for copy in shell ctl; do
  [ "$(sqlite3 "$work/$copy.mdb" 'PRAGMA integrity_check')" = ok ] || { echo "$copy.mdb is damaged"; exit 1; }
done

echo "machine: $(nproc) cores, $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2 | xargs), $(( $(awk '/MemTotal/ { print $2 }' /proc/meminfo) / 1024 )) MB RAM, load $(cut -d' ' -f1-3 /proc/loadavg)"
echo "database: $rows Results rows, $(( $(stat -c %s "$data/Database.mdb") / 1048576 )) MB"
printf '  %-40s %9s\n' "" "seconds"
printf '  %-40s %9.3f\n' "sqlite3 FILE .backup COPY" "$shell"
printf '  %-40s %9.3f\n' "pq47ctl backup COPY" "$ours"
awk -v a="$ours" -v b="$shell" 'BEGIN { printf "ratio: %.2f (target at most 1.5)\n", a / b }'
