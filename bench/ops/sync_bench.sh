#!/usr/bin/env bash
# Synchronises one simulated Unit paced at 38400 baud (10 bits a byte) holding N results without
# kinetic data into a fresh data folder, then prints:
# - wall time, CPU time (user + sys) and peak memory of pq47ctl (/usr/bin/time), and the
#   progress steps that took over 0.1 s;
# - the frame bytes each way, derived from the simulator's command log (pq47_sync_tally: header
#   plus payload of every logged request and of the reply the command table gives it), and
#   measured as the simulator's own read/write byte counts during the run (/proc/PID/io rchar and
#   wchar; these also hold any event-loop wake-ups, 8 bytes each);
# - the wire time of the derived bytes at 3,840 bytes/s, both directions, and the share of it the
#   simulator paces (its replies; requests reach a pseudo-terminal at once);
# - the results in Results (count and distinct ResultIDs) and those left on the Unit.
# Usage: sync_bench.sh BUILD_DIR [N]
set -euo pipefail
build=$(cd "$1" && pwd)
n=${2:-1000}
source "$(dirname "$0")/common.sh"
bench_work
trap 'sim_kill; rm -rf "$work"' EXIT
bench_sim --results "$n" --kinetic 0 --pace 38400
io() { awk '/^(rchar|wchar)/ {printf "%s ", $2}' "/proc/$sim_pid/io"; }
read -r r0 w0 <<<"$(io)"
# Each printed line gets the time it arrived, for the time each step took.
/usr/bin/time -f "%e %U %S %M" -o "$work/time" \
    "$build/src/app/pq47ctl" --data-dir "$work/data" sync | stamp >"$work/ctl.log"
read -r r1 w1 <<<"$(io)"
sim_stop # the simulator writes its state and exits
read -r wall user sys rss <"$work/time"
tally=$("$build/bench/ops/pq47_sync_tally" "$work/state.json" | grep '^total')
val() { sed -n "s/.* $1=\([0-9]*\).*/\1/p" <<<"$tally"; }
to=$(val bytes_to_unit)
from=$(val bytes_from_unit)
echo "pq47ctl sync, one Unit, $n results, 38400 baud: $(tail -n 1 "$work/ctl.log" | cut -d " " -f 2-)"
# The time from each progress line to the next, for the steps that took more than 0.1 s.
awk 'NR > 1 && $1 - t > 0.1 { printf "  %.2f s  %s\n", $1 - t, line }
     { t = $1; line = substr($0, index($0, " ") + 1) }' "$work/ctl.log"
awk -v wall="$wall" -v user="$user" -v sys="$sys" -v rss="$rss" -v to="$to" -v from="$from" \
    -v mr="$((r1 - r0))" -v mw="$((w1 - w0))" 'BEGIN {
    wire = (to + from) / 3840; paced = from / 3840; cpu = user + sys
    printf "wall %.2f s; CPU %.2f s user + %.2f s sys = %.1f %% of wall; peak RSS %.1f MB\n",
           wall, user, sys, 100 * cpu / wall, rss / 1024
    printf "frame bytes from the log: %d to the Unit + %d from it = %d\n", to, from, to + from
    printf "bytes the simulator read/wrote meanwhile: %d + %d = %d\n", mr, mw, mr + mw
    printf "wire time %.2f s (paced replies %.2f s); wall / wire %.3f, wall / paced %.3f\n",
           wire, paced, wall / wire, wall / paced }'
echo "Results: $(sqlite3 "$work/data/Database.mdb" \
    "SELECT count(*) || ' rows, ' || count(DISTINCT ResultID) || ' distinct ResultIDs'
     FROM Results WHERE UID <> 0"); left on the Unit: $(val results_left)"
