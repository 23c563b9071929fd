#!/usr/bin/env bash
# Builds with warnings as errors, checks the sources' format and runs every test.
#   ./test.sh              the normal build, in build-test/
#   ./test.sh --sanitize   the tests under address and undefined-behaviour sanitizers, in build-asan/
#                          (the window tests too, offscreen: a use after free fails the run)
#   ./test.sh --fuzz       the libFuzzer targets, 60 s each, in build-fuzz/ (scripts/fuzz.sh)
# The normal run also builds the Debian package into dist/ and checks it.
set -euo pipefail
cd "$(dirname "$0")"
if [ "${1:-}" = "--fuzz" ]; then exec ./scripts/fuzz.sh; fi
checkers=()
[ "${1:-}" = "--sanitize" ] || checkers=(packaging/package-deps.txt)
./scripts/deps.sh "${checkers[@]}"
dir=build-test
flags=(-DPQ47_WERROR=ON -DCMAKE_BUILD_TYPE=RelWithDebInfo)
if [ "${1:-}" = "--sanitize" ]; then
  dir=build-asan
  flags=(-DPQ47_WERROR=ON -DPQ47_SANITIZE=ON -DPQ47_BENCH=OFF -DCMAKE_BUILD_TYPE=Debug)
  export ASAN_OPTIONS=detect_leaks=0 UBSAN_OPTIONS=print_stacktrace=1
fi
cmake -S . -B "$dir" -G Ninja "${flags[@]}" >/dev/null
cmake --build "$dir"
if [ "$dir" = build-test ]; then cmake --build "$dir" --target format-check; fi
export QT_QPA_PLATFORM=offscreen
cd "$dir" && ctest --output-on-failure -j2
if [ "$dir" = build-test ]; then
  cmake --build . --target package
  version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' CMakeCache.txt)
  ../scripts/check-package.sh "../dist/pq47app_${version}_$(dpkg --print-architecture).deb"
fi
