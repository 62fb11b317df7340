#!/bin/sh
# One README row inside a network namespace of its own (so its fixed TCP
# ports meet nobody else's): the simulator line, then Sorvex with the row's
# arguments and the pseudo-terminal the simulator printed, until Sorvex has
# written its picture (taken once the view drew values) or the limit ran out.
#   readme-line.sh SOURCE_DIR BIN_DIR SHOT LIMIT_S LOG "SIMULATOR LINE" "SORVEX ARGUMENTS"
set -euf
src=$1 bin=$2 shot=$3 limit=$4 log=$5 sim=$6 args=$7
ip link set lo up
cd "$src"
# Root already, and no sudo on a minimal system.
case $sim in "sudo "*) sim=${sim#sudo } ;; esac
# A line written to run in the background runs so here anyway.
sim=${sim%&}
sim=$(printf '%s\n' "$sim" | sed "s#^build/bin/#$bin/#")
$sim >"$log.sim" 2>&1 </dev/null &
simpid=$!
trap 'kill $simpid 2>/dev/null || true; wait $simpid 2>/dev/null || true' EXIT
tries=0
while [ ! -s "$log.sim" ]; do
    if ! kill -0 $simpid 2>/dev/null; then
        echo "the simulator ended at once" >&2
        exit 3
    fi
    tries=$((tries + 1))
    if [ $tries -gt 600 ]; then
        echo "the simulator printed nothing within 60 s" >&2
        exit 4
    fi
    sleep 0.1
done
# A TCP simulator prints once it listens; a pty one prints its path.
sleep 0.2
pty=$(grep -o '/dev/pts/[0-9]*' "$log.sim" | head -n 1 || true)
# A simulator on "--tcp 0" prints the port it took; the row says PORT.
port=$(grep -o '127\.0\.0\.1:[0-9]*' "$log.sim" | head -n 1 | cut -d: -f2 || true)
args=$(printf '%s\n' "$args" | sed -e "s#/dev/pts/N#$pty#g" -e "s#=PORT\b#=$port#g")
set +e
SORVEX_SCREENSHOT=$shot timeout "$limit" "$bin/Sorvex" $args >"$log.sorvex" 2>&1
rc=$?
set -e
if [ $rc -ne 0 ] || [ ! -s "$shot" ]; then
    echo "Sorvex $args: exit code $rc, no picture" >&2
    tail -n 20 "$log.sorvex" >&2
    exit 5
fi
