#!/usr/bin/env bash
# Page benchmark on 1,000,000 Results rows, side by side with the sqlite3 shell.
#   bench/pages/run.sh [BUILD_DIR] [ROWS]     (default build/, 1000000)
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build=${1:-$root/build}
rows=${2:-1000000}
cmake --build "$build" --target db_bench pages_bench pq47_template >/dev/null
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp "$build/resources/Default.mdb" "$work/Default.mdb"
cp "$work/Default.mdb" "$work/Database.mdb"
chmod u+w "$work"/*.mdb
"$build/bench/db/db_bench" generate "$work/Database.mdb" "$rows"

# Best of three runs of the shell, in seconds.
shell() {
  local best=999 s e t
  for _ in 1 2 3; do
    s=$(date +%s.%N); sqlite3 "$work/Database.mdb" "$1" >/dev/null; e=$(date +%s.%N)
    t=$(echo "$e - $s" | bc); if (( $(echo "$t < $best" | bc) )); then best=$t; fi
  done
  printf '%.3f' "$best"
}

echo "machine: $(nproc) cores, $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2 | xargs), load $(cut -d' ' -f1-3 /proc/loadavg)"
ours=$("$build/bench/pages/pages_bench" "$work")
field() { echo "$ours" | awk -v n="$1" -v k="$2" '$1 == n { print $k }'; }

filtered_sql="SELECT * FROM Results WHERE Location LIKE '%sink%' AND substr(TimeDate, 1, 6) BETWEEN '240501' AND '240531' ORDER BY Location COLLATE NOCASE ASC, TimeDate DESC, UID DESC"
onekey_sql="SELECT * FROM Results ORDER BY Location COLLATE NOCASE ASC, UID DESC"
default_sql="SELECT * FROM Results"

echo "read $(field read 3) rows into memory: $(field read 2)s (not part of a page rebuild)"
echo "filtered (Location contains sink, TimeDate May 2024; Location A-Z, TimeDate Z-A): page $(field filtered 2)s for $(field filtered 3) lines, shell $(shell "$filtered_sql")s"
echo "one sort key (Location A-Z): page $(field onekey 2)s for $(field onekey 3) lines, shell $(shell "$onekey_sql")s"
echo "default view: page $(field default 2)s for $(field default 3) lines, shell $(shell "$default_sql")s"
echo "one screen (40 lines x every column, $(field screen 3) characters): $(field screen 2)s (a 60 Hz frame is 0.016667s)"
echo "page memory above the table: $(field memory 2) bytes per shown line ($(field memory 3) lines)"
echo "GetColumnChoices: limit 20 returned $(field choices 3) texts in $(field choices 2)s; no limit over Location: $(field choices 5) texts in $(field choices 4)s"
