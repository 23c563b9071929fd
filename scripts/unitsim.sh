# shellcheck shell=bash
# Sourced: runs pq47-unitsim from a script. The simulator reads a named pipe that this shell holds
# open on descriptor 3 and runs until it closes; closed, the simulator writes its state (with
# --state-out) and exits.
sim_pid=

# sim_start BINARY PIPE LOG ARGS...: starts the simulator on a new pipe and returns once it says
# "ALL READY"; fails, showing its log, when it exits before or is not ready within a minute.
sim_start() {
    local binary=$1 pipe=$2 log=$3 tries=600
    shift 3
    rm -f "$pipe" "$log"
    mkfifo "$pipe"
    "$binary" "$@" <"$pipe" >"$log" 2>&1 &
    sim_pid=$!
    exec 3>"$pipe"
    until grep -qs "ALL READY" "$log"; do
        if ! kill -0 "$sim_pid" 2>/dev/null || ((--tries == 0)); then
            cat "$log" >&2
            return 1
        fi
        sleep 0.1
    done
}

# sim_stop: closes the simulator's input and waits for it to end; its exit status.
sim_stop() {
    local pid=$sim_pid
    sim_pid=
    exec 3>&-
    wait "$pid"
}

# sim_kill: for an EXIT trap.
sim_kill() {
    [ -n "$sim_pid" ] && kill "$sim_pid" 2>/dev/null && wait "$sim_pid" 2>/dev/null || true
    exec 3>&- || true
}
