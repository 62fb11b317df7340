#!/bin/sh
# Runs the C example against the generic simulator as a person would by
# hand: the simulator prints its port, the example streams from it.
#   run_stream_generic.sh SIMULATOR EXAMPLE
set -eu
SIM=$1
EXAMPLE=$2
DIR=$(mktemp -d)
trap 'kill "$SIM_PID" 2>/dev/null || true; wait "$SIM_PID" 2>/dev/null || true; rm -rf "$DIR"' EXIT

"$SIM" --values 4 --rate 1000 > "$DIR/port" 2> "$DIR/sim.err" &
SIM_PID=$!
# The port, once the simulator runs: up to 30 s on a loaded machine.
i=0
while [ ! -s "$DIR/port" ] && [ $i -lt 600 ]; do
    sleep 0.05
    i=$((i + 1))
done
PORT=$(head -n 1 "$DIR/port")
[ -n "$PORT" ] || { echo "the simulator printed no port"; cat "$DIR/sim.err"; exit 1; }

# Five seconds of streaming: a stall of the simulator, the reader or the
# example near the window's end (frames still on their way are not counted)
# or at its start (frames from before it are) moves the rate little.
"$EXAMPLE" "$PORT" 5 4 > "$DIR/out" 2>&1 || { cat "$DIR/out"; echo "the example failed"; exit 1; }
cat "$DIR/out"
# Values of the first frame, then the summary at about the simulator's rate.
grep -q '^frame 0:' "$DIR/out" || { echo "no values printed"; exit 1; }
if grep -q 'returned' "$DIR/out"; then
    echo "an error or a warning was reported"
    exit 1
fi
RATE=$(sed -n 's/^.* frames in .* s: \([0-9.]*\) frames\/s$/\1/p' "$DIR/out")
[ -n "$RATE" ] || { echo "no rate printed"; exit 1; }
awk -v r="$RATE" 'BEGIN { exit !(r > 600 && r < 1400) }' || { echo "rate $RATE is not about 1000"; exit 1; }
echo "stream example: rate $RATE frames/s"
