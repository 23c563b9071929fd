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

demo=$(mktemp -d)
sim_pid=
cleanup() {
    [ -n "$sim_pid" ] && kill "$sim_pid" 2>/dev/null && wait "$sim_pid" 2>/dev/null || true
    exec 3>&- || true
    rm -rf "$demo"
}
trap cleanup EXIT

# A private bridge folder, so the demo Unit is seen by this run only.
export PQ47_VIRTUAL_USB_DIR="$demo/usb"
mkdir -p "$PQ47_VIRTUAL_USB_DIR"
mkfifo "$demo/stdin" # the simulator runs until its input closes
./build/tools/unitsim/pq47-unitsim --usb-dir "$PQ47_VIRTUAL_USB_DIR" --serial 123 \
    --results 12 --kinetic 2 <"$demo/stdin" >"$demo/sim.log" 2>&1 &
sim_pid=$!
exec 3>"$demo/stdin"
for _ in $(seq 50); do
    grep -q "ALL READY" "$demo/sim.log" && break
    sleep 0.1
done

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
