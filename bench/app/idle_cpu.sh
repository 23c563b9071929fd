#!/usr/bin/env bash
# CPU time the window program uses while it sits idle: it is started on a fresh data folder,
# given 5 s to settle, then its user and system time are read over 20 s from /proc.
#   bench/app/idle_cpu.sh [BUILD_DIR]     (default build/)
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build=${1:-$root/build}
cmake --build "$build" --target pq47app >/dev/null
work=$(mktemp -d)
app_pid=
cleanup() { [ -n "$app_pid" ] && kill -9 "$app_pid" 2>/dev/null || true; rm -rf "$work"; }
trap cleanup EXIT
export XDG_CONFIG_HOME="$work/config" XDG_RUNTIME_DIR="$work" QT_QPA_PLATFORM="${QT_QPA_PLATFORM:-offscreen}"
# The disclaimer of this version counts as accepted; the data folder is the bench's own.
source "$root/bench/app/common.sh"
mkdir -p "$work/data"
app_settings "$build/src/app/pq47app" "$work/data"
"$build/src/app/pq47app" &
app_pid=$!
sleep 5
ticks() { awk '{print $14 + $15}' "/proc/$app_pid/stat"; }
before=$(ticks); sleep 20; after=$(ticks)
hz=$(getconf CLK_TCK)
echo "idle window: $(( after - before )) ticks of CPU in 20 s ($hz ticks a second)"
