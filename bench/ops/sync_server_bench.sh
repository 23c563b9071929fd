#!/usr/bin/env bash
# Ten PCs synchronising into one PostgreSQL server at once, against one PC doing the same Units
# in turn. A private cluster; one simulator with N HTTP Units on loopback addresses, R results
# each (Units rows with Connectivity 1 on the server). First N pq47ctl sync processes start
# together (each sees every Unit; a Unit another process holds is left to it), then, on a fresh
# database and simulator, one pq47ctl sync does all N. Each round must end with exit 0 for every
# process, N x R rows and distinct ResultIDs in Results, and no result left on any Unit.
# Usage: sync_server_bench.sh BUILD_DIR [N [R]]   (defaults 10 200)
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build=$(cd "$1" && pwd)
n=${2:-10}
nres=${3:-200}
source "$root/bench/ops/common.sh"
source "$root/bench/pgcluster.sh"
bench_work
chmod 755 "$work"
trap 'sim_kill; pg_stop; rm -rf "$work"' EXIT
mkdir -p "$work/pg"
chmod 755 "$work/pg"
pg_start "$work/pg"
ctl="$build/src/app/pq47ctl"
echo "machine: $(nproc) cores, $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2 | xargs)"

round() { # round NAME PROCESSES
  local name=$1 procs=$2
  pg_psql postgres -c "CREATE DATABASE $name"
  local target; target=$(pg_target "$name")
  "$ctl" --data-dir "$work/data" --database "$target" db init >/dev/null
  local port=$((20000 + RANDOM % 20000)) units=() i
  for ((i = 1; i <= n; i++)); do
    local address="127.0.0.$((100 + i)):$port"
    units+=("{\"serial\": $i, \"results\": $nres, \"kinetic\": 0, \"usb\": false, \"http\": \"$address\"}")
    pg_psql "$name" -c "INSERT INTO \"Units\" (\"UID\", \"Name\", \"SerialNumber\", \"Site\",
        \"Connectivity\", \"Address\") VALUES ($i, 'HTTP $i', lpad('$i', 6, '0'), '1', '1', '$address')"
  done
  (IFS=,; echo "{\"units\": [${units[*]}]}") >"$work/scenario.json"
  bench_sim --scenario "$work/scenario.json"
  local start end failed=0 pids=()
  start=$(date +%s.%N)
  for ((i = 1; i <= procs; i++)); do
    "$ctl" --data-dir "$work/data" --database "$target" sync >"$work/ctl$i.log" 2>&1 &
    pids+=($!)
  done
  for pid in "${pids[@]}"; do wait "$pid" || failed=$((failed + 1)); done
  end=$(date +%s.%N)
  sim_stop || true
  "$build/bench/ops/pq47_sync_tally" "$work/state.json" >"$work/tally"
  local left rows
  left=$(results_left "$work/tally")
  rows=$(pg_psql "$name" -F ' ' -c "SELECT count(*), count(DISTINCT lower(\"ResultID\")) FROM \"Results\" WHERE \"UID\" <> 0")
  echo "$procs process(es), $n HTTP Units x $nres results: wall $(echo "$end - $start" | bc) s;" \
       "failed processes $failed; Results rows / distinct ResultIDs: $rows; left on Units: $left"
  [ "$failed" -eq 0 ] && [ "$rows" = "$((n * nres)) $((n * nres))" ] && [ "$left" -eq 0 ] ||
    { echo "CHECK FAILED"; tail -n 5 "$work"/ctl*.log; exit 1; }
}
round concurrent "$n"
round alone 1
