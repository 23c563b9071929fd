#!/usr/bin/env bash
# Installs what is missing, builds, then shows a real synchronisation: a simulated Unit with
# stored test results is plugged in as a virtual USB bridge. With a display the window opens on
# your data folder (press Sync and watch the results arrive); without one `pq47ctl sync` brings
# the results in and `pq47ctl info` shows the tables. The simulator stops afterwards.
set -euo pipefail
cd "$(dirname "$0")"
./scripts/deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DPQ47_TESTS=OFF -DPQ47_BENCH=OFF >/dev/null
cmake --build build

source scripts/unitsim.sh
demo=$(mktemp -d)
trap 'sim_kill; rm -rf "$demo"' EXIT

# A private bridge folder, so the demo Unit is seen by this run only.
export PQ47_VIRTUAL_USB_DIR="$demo/usb"
mkdir -p "$PQ47_VIRTUAL_USB_DIR"
sim_start ./build/tools/unitsim/pq47-unitsim "$demo/stdin" "$demo/sim.log" \
    --usb-dir "$PQ47_VIRTUAL_USB_DIR" --serial 123 --results 12 --kinetic 2

# With a display: the window on your data folder, the demo Unit plugged in; press Sync.
if [ -x ./build/src/app/pq47app ] && { [ -n "${DISPLAY:-}" ] || [ -n "${WAYLAND_DISPLAY:-}" ]; }; then
    ./build/src/app/pq47app
    exit 0
fi
echo "No display: the command-line demo instead."
status=0
./build/src/app/pq47ctl sync || status=$?
./build/src/app/pq47ctl info
exit "$status"
