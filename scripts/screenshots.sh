#!/usr/bin/env bash
# Pictures of the window program into docs/screenshots/: a simulated Unit is synchronised into a
# fresh data folder by pq47ctl, then pq47-screens adds demo records the Unit does not bring, opens
# the real main window over that data, offscreen, runs a second synchronisation through the
# progress dialog and saves each page, the toolbar menus and every dialog.
#   scripts/screenshots.sh [BUILD-DIR]     (default build-test)
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build-test}
cmake --build "$build" --target pq47_template pq47ctl pq47-unitsim pq47-screens >/dev/null
source scripts/unitsim.sh
work=$(mktemp -d)
trap 'sim_kill; rm -rf "$work"' EXIT
export PQ47_VIRTUAL_USB_DIR="$work/usb" XDG_RUNTIME_DIR="$work" XDG_CONFIG_HOME="$work/config"
export QT_QPA_PLATFORM=offscreen
mkdir -p "$PQ47_VIRTUAL_USB_DIR"
start_sim() { # start_sim RESULTS FIRST-NUMBER
    sim_start "$build/tools/unitsim/pq47-unitsim" "$work/stdin" "$work/sim.log" \
        --usb-dir "$PQ47_VIRTUAL_USB_DIR" --serial 123 --results "$1" --kinetic 2 --first-number "$2"
}
start_sim 12 1
"$build/src/app/pq47ctl" --data-dir "$work/data" sync >/dev/null
sim_stop || true
start_sim 6 100
rm -f docs/screenshots/*.png
"$build/tools/screens/pq47-screens" "$work/data" docs/screenshots
ls docs/screenshots
