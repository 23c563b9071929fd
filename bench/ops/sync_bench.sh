#!/usr/bin/env bash
# Synchronises one paced simulated Unit (38400 baud) holding N results into a fresh data folder
# and prints wall and CPU time of pq47ctl. Usage: sync_bench.sh BUILD_DIR [N]
set -euo pipefail
build=$1
n=${2:-1000}
work=$(mktemp -d)
trap 'kill $sim 2>/dev/null || true; exec 3>&- || true; rm -rf "$work"' EXIT
export PQ47_VIRTUAL_USB_DIR="$work/usb"
mkdir -p "$PQ47_VIRTUAL_USB_DIR" "$work/data"
cp "$build/resources/Default.mdb" "$work/data/"
mkfifo "$work/in"
"$build/tools/unitsim/pq47-unitsim" --usb-dir "$PQ47_VIRTUAL_USB_DIR" --results "$n" --kinetic 0 \
    --pace 38400 <"$work/in" >"$work/sim.log" 2>&1 &
sim=$!
exec 3>"$work/in"
until grep -q "ALL READY" "$work/sim.log"; do sleep 0.1; done
/usr/bin/time -f "wall %e s, user %U s, sys %S s, max RSS %M KB" \
    "$build/src/app/pq47ctl" --data-dir "$work/data" sync >/dev/null
sqlite3 "$work/data/Database.mdb" "SELECT count(*) AS results FROM Results WHERE UID <> 0"
