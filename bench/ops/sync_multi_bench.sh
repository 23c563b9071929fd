#!/usr/bin/env bash
# Synchronises several simulated Units in one pq47ctl run: U Units on pseudo-terminals paced at
# 38400 baud and H Units over HTTP on loopback addresses (Units rows with Connectivity 1), all
# from one simulator process and one scenario file, each holding R results without kinetic data.
# Prints wall time, CPU time and peak memory of pq47ctl, the frame bytes per Unit (derived from
# the simulator's command log, see sync_bench.sh) and checks that every result landed exactly
# once: rows and distinct ResultIDs in Results = (U + H) x R, none left on any Unit.
# Extra pq47ctl sync options go in SYNC_OPTIONS (--jobs 1 synchronises one Unit after another).
# Usage: sync_multi_bench.sh BUILD_DIR [U [H [R]]]   (defaults 5 5 200)
set -euo pipefail
build=$(cd "$1" && pwd)
nusb=${2:-5}
nhttp=${3:-5}
nres=${4:-200}
source "$(dirname "$0")/common.sh"
bench_work
trap 'sim_kill; rm -rf "$work"' EXIT
ctl="$build/src/app/pq47ctl"
"$ctl" --data-dir "$work/data" info >/dev/null # creates Database.mdb for the Wi-Fi rows

units_scenario "$nusb" "$nhttp" "$nres"

bench_sim --scenario "$work/scenario.json"
# Each printed line gets the time it arrived, for the time spent on each Unit.
set +e
/usr/bin/time -f "%e %U %S %M" -o "$work/time" "$ctl" --data-dir "$work/data" sync ${SYNC_OPTIONS:-} |
    stamp >"$work/ctl.log"
status=${PIPESTATUS[0]}
set -e
sim_stop # the simulator writes its state and exits
read -r wall user sys rss <"$work/time"
"$build/bench/ops/pq47_sync_tally" "$work/state.json" >"$work/tally"

echo "pq47ctl sync, $nusb paced USB + $nhttp HTTP Units, $nres results each:" \
    "exit $status, $(tail -n 1 "$work/ctl.log" | cut -d " " -f 2-)"
awk -v wall="$wall" -v user="$user" -v sys="$sys" -v rss="$rss" 'BEGIN {
    printf "wall %.2f s; CPU %.2f s user + %.2f s sys = %.1f %% of wall; peak RSS %.1f MB\n",
           wall, user, sys, 100 * (user + sys) / wall, rss / 1024 }'
# The Units run at once; each one's stage lines read "HH:MM:SS SERIAL KIND: stage".
awk '$4 ~ /^(USB|Wi-Fi):$/ { if (!($3 in first)) { first[$3] = $1; order[n++] = $3 } last[$3] = $1 }
     END { for (i = 0; i < n; i++) printf "%s %.2f s, ", order[i], last[order[i]] - first[order[i]]
           print "(from its first stage to its outcome)" }' "$work/ctl.log"
cat "$work/tally"
read -r rows distinct <<<"$(sqlite3 -separator ' ' "$work/data/Database.mdb" \
    "SELECT count(*), count(DISTINCT ResultID) FROM Results WHERE UID <> 0")"
left=$(results_left "$work/tally")
expected=$(((nusb + nhttp) * nres))
echo "Results: $rows rows, $distinct distinct ResultIDs (expected $expected); left on Units: $left"
[ "$status" -eq 0 ] && [ "$rows" -eq "$expected" ] && [ "$distinct" -eq "$expected" ] &&
    [ "$left" -eq 0 ] && echo "every result landed exactly once" ||
    { echo "CHECK FAILED"; exit 1; }
