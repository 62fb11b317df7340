#!/bin/sh
# Sorvex under Xvfb, searching for "Any Sensor", closed as a window manager
# closes a window (WM_DELETE_WINDOW): the process must be gone within the
# bound (ms), counted from the close request to its end.
#
#   close-during-search.sh SORVEX CLOSE_HELPER [BOUND_MS]
#
# BOUND_MS 0 checks only that the process ends (within 60 s). The search
# sees one serial port, a pseudo-terminal that never answers, and no network
# but loopback: the test runs in mount and network namespaces of its own,
# with /sys/class/tty replaced by one entry whose device node is the pty.
# Needs root, unshare, xvfb-run, xdotool and python3; exits 77 (skipped)
# when the namespaces cannot be made.
set -eu

if [ "${1:-}" = "--in-namespace" ]; then
    STAGE=namespace
    shift
elif [ "${1:-}" = "--on-display" ]; then
    STAGE=display
    shift
else
    STAGE=outer
fi
[ $# -ge 2 ] || {
    echo "usage: $0 SORVEX CLOSE_HELPER [BOUND_MS]" >&2
    exit 2
}
SORVEX=$1
CLOSER=$2
BOUND_MS=${3:-8000}
SELF=$(readlink -f "$0")

fail() {
    echo "close-during-search: $*" >&2
    exit 1
}

now_ms() {
    echo $(($(date +%s%N) / 1000000))
}

# True while the process runs (a zombie has ended).
alive() {
    [ -r "/proc/$1/stat" ] || return 1
    state=$(sed 's/^.*) \(.\).*$/\1/' "/proc/$1/stat" 2>/dev/null) || return 1
    [ -n "$state" ] && [ "$state" != Z ]
}

outer() {
    for tool in unshare xvfb-run xdotool python3 mount; do
        command -v $tool >/dev/null 2>&1 || fail "$tool is missing (tools/install-deps.sh installs it)"
    done
    if [ "$(id -u)" != 0 ] || ! unshare -m -n true 2>/dev/null; then
        echo "close-during-search: skipped, mount and network namespaces cannot be made here"
        exit 77
    fi
    exec unshare -m -n --propagation private sh "$SELF" --in-namespace "$SORVEX" "$CLOSER" "$BOUND_MS"
}

namespace() {
    ip link set lo up 2>/dev/null || true
    work=$(mktemp -d "${TMPDIR:-/tmp}/sorvex-close.XXXXXX")
    holder=""
    cleanup() {
        [ -n "$holder" ] && kill "$holder" 2>/dev/null || true
        rm -rf "$work"
    }
    trap cleanup EXIT
    # The port: a pty whose master records what the search sends and
    # never answers; the slave stays open, so the master never hangs up
    # while the scan threads open and close their side.
    python3 -c '
import os, sys, time
master, slave = os.openpty()
with open(sys.argv[1], "w") as out:
    out.write(os.ttyname(slave) + "\n")
with open(sys.argv[2], "ab", buffering=0) as probes:
    while True:
        try:
            data = os.read(master, 4096)
        except OSError:
            time.sleep(0.05)
            continue
        probes.write(data)
' "$work/pty" "$work/probes" &
    holder=$!
    for _ in $(seq 100); do
        [ -s "$work/pty" ] && break
        sleep 0.05
    done
    [ -s "$work/pty" ] || fail "no pseudo-terminal"
    pty=$(cat "$work/pty")
    # The only serial port the search lists: ttyS0's node, bound to the pty.
    node=/dev/ttyS0
    [ -c "$node" ] || {
        echo "close-during-search: skipped, no $node to stand in for the port"
        exit 77
    }
    mount --bind "$pty" "$node"
    mount -t tmpfs -o size=1m sorvex-tty /sys/class/tty
    mkdir /sys/class/tty/ttyS0
    ln -s /sys/devices/virtual /sys/class/tty/ttyS0/device
    if [ -d /sys/bus/usb/devices ]; then
        mount -t tmpfs -o size=1m sorvex-usb /sys/bus/usb/devices
    fi
    mkdir -p "$work/config" "$work/data" "$work/runtime"
    chmod 700 "$work/runtime"
    set +e
    XDG_CONFIG_HOME="$work/config" XDG_DATA_HOME="$work/data" XDG_RUNTIME_DIR="$work/runtime" WORK="$work" \
        QT_QPA_PLATFORM=xcb QTWEBENGINE_CHROMIUM_FLAGS="--no-sandbox --disable-gpu" \
        timeout 170 xvfb-run -a -n $(($$ % 400 + 100)) -s "-screen 0 1600x1000x24" \
        sh "$SELF" --on-display "$SORVEX" "$CLOSER" "$BOUND_MS"
    rc=$?
    set -e
    exit $rc
}

display() {
    sorvex=""
    stop_sorvex() {
        if [ -n "$sorvex" ] && alive "$sorvex"; then
            kill -9 "$sorvex" 2>/dev/null || true
        fi
    }
    trap stop_sorvex EXIT
    unset SORVEX_SCREENSHOT LC_ALL LC_MESSAGES
    # English texts, so that the page's layout does not follow the locale.
    LANG=C.UTF-8 "$SORVEX" >"$WORK/sorvex.log" 2>&1 &
    sorvex=$!
    window=$(timeout 60 xdotool search --sync --onlyvisible --pid "$sorvex" | head -n 1) ||
        fail "no Sorvex window within 60 s"
    # The finder page opens on "Any group", "Any Sensor" (fresh settings);
    # its search button is the magnifier below the scan options. The
    # first probe on the port shows that the click started the search. A
    # click before the page takes input is repeated; during a search the
    # button is disabled, so a repeat starts nothing more.
    for tick in $(seq 600); do
        [ $((tick % 100)) = 1 ] && xdotool mousemove --window "$window" 213 388 click 1
        [ -s "$WORK/probes" ] && break
        alive "$sorvex" || fail "Sorvex ended before it searched: $(tail -n 20 "$WORK/sorvex.log")"
        sleep 0.05
    done
    [ -s "$WORK/probes" ] || fail "the click on the search button started no search on the port within 30 s"
    # Closed while the probe waits for its answer.
    start=$(now_ms)
    "$CLOSER" "$sorvex" >/dev/null || fail "Sorvex has no window that takes WM_DELETE_WINDOW"
    end=$start
    while alive "$sorvex"; do
        end=$(now_ms)
        [ $((end - start)) -lt 60000 ] || fail "Sorvex still runs 60 s after its window was closed"
        sleep 0.02
    done
    end=$(now_ms)
    set +e
    wait "$sorvex"
    rc=$?
    set -e
    sorvex=""
    took=$((end - start))
    echo "close-during-search: Sorvex ended ${took} ms after the close request, exit status $rc"
    [ "$rc" = 0 ] || fail "exit status $rc: $(tail -n 20 "$WORK/sorvex.log")"
    if [ "$BOUND_MS" -gt 0 ] && [ "$took" -gt "$BOUND_MS" ]; then
        fail "${took} ms from the close request to the end, more than $BOUND_MS ms"
    fi
}

case $STAGE in
outer) outer ;;
namespace) namespace ;;
display) display ;;
esac
