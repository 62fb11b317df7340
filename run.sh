#!/bin/sh
# Builds the program Sorvex and runs it.
#   ./run.sh                      a simulated PRX4986 on a pseudo-terminal, plotted at once
#   ./run.sh ARGUMENTS...         Sorvex with these arguments and no simulator, for example
#                                 ./run.sh /SENSOR=PRX4986,RS232,/dev/ttyUSB0,921600
#   ./run.sh --screenshot FILE    the simulated sensor under a virtual display (xvfb-run);
#                                 Sorvex writes its window to FILE once it plots, then ends
# Without a display: xvfb-run -a ./run.sh
set -eu
cd "$(dirname "$0")"
ROOT=$(pwd)
BUILD=${BUILD_DIR:-build}

usage() {
    sed -n '2,8p' "$0" | sed 's/^# \{0,1\}//' >&2
    exit 2
}

SCREENSHOT=""
if [ "${1:-}" = "--screenshot" ]; then
    [ $# -eq 2 ] || usage
    case "$2" in
    /*) SCREENSHOT=$2 ;;
    *) SCREENSHOT="$ROOT/$2" ;;
    esac
    shift 2
elif [ "${1:-}" = "--help" ] || [ "${1:-}" = "-h" ]; then
    usage
fi

if [ -z "$SCREENSHOT" ] && [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
    echo "run.sh: no display (neither DISPLAY nor WAYLAND_DISPLAY is set); use: xvfb-run -a ./run.sh $*" >&2
    exit 1
fi

./tools/install-deps.sh
export CCACHE_BASEDIR="$ROOT"
export CCACHE_NOHASHDIR=1
cmake -S . -B "$BUILD" -G Ninja >/dev/null
cmake --build "$BUILD" -j "${JOBS:-$(nproc)}" --target Sorvex nivora-ascii-sim

SORVEX="$ROOT/$BUILD/bin/Sorvex"
if [ -z "$SCREENSHOT" ] && [ $# -gt 0 ]; then
    exec "$SORVEX" "$@"
fi

TMP=$(mktemp -d "${TMPDIR:-/tmp}/sorvex-run.XXXXXX")
SIM_PID=""
cleanup() {
    if [ -n "$SIM_PID" ]; then
        kill "$SIM_PID" 2>/dev/null || true
        # A stop signal that reaches the simulator before it is ready for it
        # is lost: after five seconds it is killed, so the wait always ends.
        (sleep 5 && kill -9 "$SIM_PID" 2>/dev/null) &
        KILLER=$!
        wait "$SIM_PID" 2>/dev/null || true
        kill "$KILLER" 2>/dev/null || true
    fi
    rm -rf "$TMP"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

# The file is there before the first look at it: the redirection below is
# made in the child, and a sed of a missing file would end this script.
: >"$TMP/sim.out"
"$ROOT/$BUILD/bin/nivora-ascii-sim" --model PRX4986 >"$TMP/sim.out" 2>"$TMP/sim.err" &
SIM_PID=$!
# The simulator prints "PRX4986 on /dev/pts/N" once its pseudo-terminal is open.
PTY=""
tries=0
while [ -z "$PTY" ]; do
    PTY=$(sed -n 's/^PRX4986 on \(\/dev\/.*\)$/\1/p' "$TMP/sim.out")
    [ -n "$PTY" ] && break
    if ! kill -0 "$SIM_PID" 2>/dev/null || [ $tries -ge 100 ]; then
        echo "run.sh: the PRX4986 simulator did not start:" >&2
        cat "$TMP/sim.err" >&2
        exit 1
    fi
    tries=$((tries + 1))
    sleep 0.1
done
echo "run.sh: simulated PRX4986 on $PTY"
SENSOR="/SENSOR=PRX4986,RS232,$PTY,921600"

if [ -z "$SCREENSHOT" ]; then
    set +e
    "$SORVEX" "$SENSOR"
    rc=$?
    set -e
    exit $rc
fi

# A fresh settings folder, so the picture does not depend on earlier runs.
rm -f "$SCREENSHOT"
mkdir -p "$TMP/config" "$TMP/data"
set +e
XDG_CONFIG_HOME="$TMP/config" XDG_DATA_HOME="$TMP/data" SORVEX_SCREENSHOT="$SCREENSHOT" \
    timeout 60 xvfb-run -a -s "-screen 0 1600x1000x24" "$SORVEX" "$SENSOR"
rc=$?
set -e
if [ $rc -ne 0 ] || [ ! -s "$SCREENSHOT" ]; then
    echo "run.sh: no screenshot within 60 s (exit code $rc)" >&2
    exit 1
fi
echo "run.sh: screenshot in $SCREENSHOT"
