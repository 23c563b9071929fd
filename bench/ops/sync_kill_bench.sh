#!/usr/bin/env bash
# Ten Units synchronised at once and the run killed (SIGKILL) at a random moment, N times, each
# kill followed by a full run on the same database and simulator. After each round: the Results
# rows and distinct ResultIDs against U + H Units x R results (each stored exactly once), the
# results left on the Units (none), and SQLite's integrity check of the database.
# Usage: sync_kill_bench.sh BUILD_DIR [N [U [H [R [MAX_MS]]]]]   (defaults 5 5 5 200 12000)
set -euo pipefail
build=$(cd "$1" && pwd)
rounds=${2:-5}
nusb=${3:-5}
nhttp=${4:-5}
nres=${5:-200}
maxms=${6:-12000}
source "$(dirname "$0")/common.sh"
ctl="$build/src/app/pq47ctl"
expected=$(((nusb + nhttp) * nres))
echo "machine: $(nproc) cores, $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2 | xargs);" \
    "load $(cut -d ' ' -f 1-3 /proc/loadavg)"
failed=0
for ((round = 1; round <= rounds; round++)); do
  bench_work
  trap 'sim_kill; rm -rf "$work"' EXIT
  "$ctl" --data-dir "$work/data" info >/dev/null
  units_scenario "$nusb" "$nhttp" "$nres"
  bench_sim --scenario "$work/scenario.json"
  after=$((RANDOM % maxms))
  "$ctl" --data-dir "$work/data" sync >"$work/killed.log" 2>&1 &
  victim=$!
  sleep "$(printf '%d.%03d' $((after / 1000)) $((after % 1000)))"
  kill -KILL "$victim" 2>/dev/null || true
  wait "$victim" 2>/dev/null || true
  stored=$(sqlite3 "$work/data/Database.mdb" "SELECT count(*) FROM Results WHERE UID <> 0")
  set +e
  "$ctl" --data-dir "$work/data" sync >"$work/full.log" 2>&1
  status=$?
  set -e
  sim_stop
  "$build/bench/ops/pq47_sync_tally" "$work/state.json" >"$work/tally"
  read -r rows distinct <<<"$(sqlite3 -separator ' ' "$work/data/Database.mdb" \
      "SELECT count(*), count(DISTINCT ResultID) FROM Results WHERE UID <> 0")"
  integrity=$(sqlite3 "$work/data/Database.mdb" "PRAGMA integrity_check" | tr '\n' ' ')
  left=$(results_left "$work/tally")
  verdict=ok
  [ "$status" -eq 0 ] && [ "$rows" -eq "$expected" ] && [ "$distinct" -eq "$expected" ] &&
      [ "$left" -eq 0 ] && [ "$integrity" = "ok " ] || { verdict=FAILED; failed=1; }
  echo "round $round: killed after $after ms with $stored stored; full run exit $status;" \
      "$rows rows, $distinct distinct (expected $expected); left on Units $left;" \
      "integrity ${integrity% }: $verdict"
  rm -rf "$work"
  trap - EXIT
done
[ "$failed" -eq 0 ] && echo "every round: every result stored exactly once, none lost" ||
    { echo "CHECK FAILED"; exit 1; }
