#!/usr/bin/env bash
# Builds the libFuzzer targets with clang in build-fuzz/ and runs each for FUZZ_SECONDS (60).
# A target that finds a crash fails the run; the input is kept in build-fuzz/crashes/NAME/.
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/deps.sh tests/fuzz/deps.txt
seconds=${FUZZ_SECONDS:-60}
CC=clang-14 CXX=clang++-14 cmake -S . -B build-fuzz -G Ninja -DPQ47_FUZZ=ON -DPQ47_SANITIZE=ON \
  -DPQ47_TESTS=OFF -DPQ47_BENCH=OFF -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build-fuzz --target pq47_fuzz
export ASAN_OPTIONS=detect_leaks=0 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
passed=0 failed=0
for corpus in tests/fuzz/corpus/*/; do
  name=$(basename "$corpus")
  # The seeds stay as committed; what the fuzzer adds goes to its own folder.
  work=build-fuzz/corpus/$name crashes=build-fuzz/crashes/$name
  mkdir -p "$work" "$crashes"
  echo "== fuzz_$name for ${seconds}s"
  if "build-fuzz/tests/fuzz/fuzz_$name" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
    -artifact_prefix="$crashes/" -print_final_stats=1 "$work" "$corpus" >"build-fuzz/$name.log" 2>&1
  then
    passed=$((passed + 1))
    grep -E '^(stat::number_of_executed_units|#[0-9]+.*DONE)' "build-fuzz/$name.log" || true
  else
    failed=$((failed + 1))
    tail -n 40 "build-fuzz/$name.log"
    echo "fuzz_$name failed; the input is in $crashes/:" && ls "$crashes"
  fi
done
echo "fuzz: $passed passed, $failed failed"
[ "$failed" -eq 0 ]
