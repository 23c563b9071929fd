#!/usr/bin/env bash
# Every Unit at once against the slowest Unit alone, in one run of this script: first one paced
# USB Unit of R results alone (the slowest of the ten: a paced pseudo-terminal), then U paced USB
# and H HTTP Units of R results each in one pq47ctl sync. Prints both outputs and the ratio of the
# wall times. Each part checks that every result landed exactly once (sync_multi_bench.sh).
# Usage: sync_parallel_bench.sh BUILD_DIR [U [H [R]]]   (defaults 5 5 200)
set -euo pipefail
here=$(dirname "$0")
nusb=${2:-5}
nhttp=${3:-5}
nres=${4:-200}
wall() { sed -n 's/^wall \([0-9.]*\) s.*/\1/p' <<<"$1"; }

alone=$("$here/sync_multi_bench.sh" "$1" 1 0 "$nres")
echo "== the slowest Unit alone"
echo "$alone"
all=$("$here/sync_multi_bench.sh" "$1" "$nusb" "$nhttp" "$nres")
echo "== all $((nusb + nhttp)) Units at once"
echo "$all"
awk -v a="$(wall "$alone")" -v b="$(wall "$all")" \
    'BEGIN { printf "wall all / slowest alone: %.2f s / %.2f s = %.2f\n", b, a, b / a }'
