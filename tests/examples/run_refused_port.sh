#!/bin/sh
# A serial port this user may not open: the C example's open fails with the
# driver's text as the system words it (the program adds its hint to that).
#   run_refused_port.sh SIMULATOR EXAMPLE
set -eu
SIM=$1
EXAMPLE=$2
DIR=$(mktemp -d)
# A skip leaves before the simulator starts; its 77 must survive the trap under set -u.
SIM_PID=""
trap '[ -z "$SIM_PID" ] || { kill "$SIM_PID" 2>/dev/null; wait "$SIM_PID" 2>/dev/null; } || true; rm -rf "$DIR"' EXIT

RUN=""
if [ "$(id -u)" = 0 ]; then
    # Root opens any device: the example runs as an unprivileged user.
    command -v setpriv >/dev/null 2>&1 || { echo "skipped: setpriv is missing"; exit 77; }
    RUN="setpriv --reuid=65534 --regid=65534 --clear-groups"
    $RUN test -x "$EXAMPLE" || { echo "skipped: the unprivileged user cannot run $EXAMPLE"; exit 77; }
fi

"$SIM" --values 4 --rate 1000 >"$DIR/port" 2>"$DIR/sim.err" &
SIM_PID=$!
i=0
while [ ! -s "$DIR/port" ] && [ $i -lt 600 ]; do
    sleep 0.05
    i=$((i + 1))
done
PORT=$(head -n 1 "$DIR/port")
[ -n "$PORT" ] || { echo "the simulator printed no port"; cat "$DIR/sim.err"; exit 1; }
chmod 000 "$PORT"

set +e
$RUN env LD_LIBRARY_PATH="${LD_LIBRARY_PATH:-}" "$EXAMPLE" "$PORT" 1 4 >"$DIR/out" 2>&1
rc=$?
set -e
cat "$DIR/out"
[ $rc -ne 0 ] || { echo "the example opened a port it may not open"; exit 1; }
EXPECTED="OpenSensorRS232 returned -2: -2 (ERR_CANNOT_OPEN): RS232Drv::OpenDevice, 5 (ERROR_ACCESS_DENIED): CreateFile failed (Permission denied)"
grep -qxF "$EXPECTED" "$DIR/out" || { echo "not the driver's refusal: expected '$EXPECTED'"; exit 1; }
echo "refused port: the driver's text names the refusal as the system does"
