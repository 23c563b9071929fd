# shellcheck shell=bash
# Sourced by the synchronisation benchmarks once $build is set: a work folder with private bridge
# and runtime folders and a data folder holding the template, the simulator on it, and the time
# each line of pq47ctl arrived.
source "$(dirname "${BASH_SOURCE[0]}")/../../scripts/unitsim.sh"

# bench_work: makes $work and its folders; the caller's EXIT trap removes it.
bench_work() {
    work=$(mktemp -d)
    export PQ47_VIRTUAL_USB_DIR="$work/usb" XDG_RUNTIME_DIR="$work"
    mkdir -p "$PQ47_VIRTUAL_USB_DIR" "$work/data"
    cp "$build/resources/Default.mdb" "$work/data/"
}

# bench_sim ARGS...: the simulator on the bridge folder, its state to $work/state.json at the end.
bench_sim() {
    sim_start "$build/tools/unitsim/pq47-unitsim" "$work/in" "$work/sim.log" \
        --usb-dir "$PQ47_VIRTUAL_USB_DIR" "$@" --state-out "$work/state.json"
}

# Each line gets the time it arrived.
stamp() { while IFS= read -r line; do echo "$EPOCHREALTIME $line"; done; }

# results_left TALLY: the results left on all Units, from pq47_sync_tally's total line.
results_left() { sed -n 's/^total.* results_left=\([0-9]*\).*/\1/p' "$1"; }

# units_scenario U H R: $work/scenario.json with U Units on pseudo-terminals paced at 38400 baud
# and H over HTTP on loopback addresses (their Units rows, Connectivity 1, in the database), each
# holding R results without kinetic data. The database must exist.
units_scenario() {
  local nusb=$1 nhttp=$2 nres=$3 port=$((20000 + RANDOM % 20000)) units=() i common address
  for ((i = 1; i <= nusb + nhttp; i++)); do
    common="\"serial\": $i, \"results\": $nres, \"kinetic\": 0"
    if ((i <= nusb)); then
      units+=("{$common, \"usb\": true, \"pace\": 38400}")
    else
      address="127.0.0.$((100 + i)):$port"
      units+=("{$common, \"usb\": false, \"http\": \"$address\"}")
      sqlite3 "$work/data/Database.mdb" "INSERT INTO Units (UID, Name, SerialNumber, Site,
          Connectivity, Address) VALUES ($i, 'HTTP $i', printf('%06d', $i), '1', '1', '$address')"
    fi
  done
  (IFS=,; echo "{\"units\": [${units[*]}]}") >"$work/scenario.json"
}
