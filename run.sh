#!/usr/bin/env bash
# Installs what is missing, builds and starts the program.
set -euo pipefail
cd "$(dirname "$0")"
./scripts/deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DPQ47_TESTS=OFF -DPQ47_BENCH=OFF >/dev/null
cmake --build build
exec ./build/src/app/pq47ctl info
