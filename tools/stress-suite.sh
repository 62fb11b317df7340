#!/bin/sh
# Runs the built suite several times, optionally pinned to some cores and
# beside a CPU load, and lists the tests that failed in each run. It never
# changes a test; its exit status is 0 only when no run had a failure.
#
#   tools/stress-suite.sh [RUNS]            RUNS defaults to 5
#
# Environment:
#   BUILD_DIR=build    the build tree to test
#   CPUS=0,1           cores for taskset (default: all, not pinned)
#   JOBS=N             parallel ctest jobs (default: the cores in use)
#   LOAD=N             stress-ng --cpu N beside the suite, on the same cores
#                      (default 0: no load; LOAD=all: one worker per core in use)
#   CTEST_ARGS=...     extra ctest arguments (-L timing, -R Name, ...)
#   LINES=15           output lines shown per failed test
#   KEEP=1             keep the logs folder
set -eu
cd "$(dirname "$0")/.."
ROOT=$(pwd)
RUNS=${1:-5}
BUILD=${BUILD_DIR:-build}
case "$BUILD" in
/*) ;;
*) BUILD="$ROOT/$BUILD" ;;
esac
CPUS=${CPUS:-}
LOAD=${LOAD:-0}
LINES=${LINES:-15}

if [ ! -f "$BUILD/CTestTestfile.cmake" ]; then
    echo "stress-suite: no test tree in $BUILD (build first: ./test.sh or cmake --build)" >&2
    exit 2
fi

if [ -n "$CPUS" ]; then
    PIN="taskset -c $CPUS"
    CORES=$(taskset -c "$CPUS" nproc)
else
    PIN=""
    CORES=$(nproc)
fi
JOBS=${JOBS:-$CORES}
if [ "$LOAD" = all ]; then
    LOAD=$CORES
fi
if [ "$LOAD" != 0 ] && ! command -v stress-ng >/dev/null 2>&1; then
    echo "stress-suite: stress-ng is missing (tools/install-deps.sh installs it)" >&2
    exit 2
fi

LOGS=$(mktemp -d "${TMPDIR:-/tmp}/nivora-stress.XXXXXX")
LOADPID=""
cleanup() {
    if [ -n "$LOADPID" ]; then
        kill "$LOADPID" 2>/dev/null || true
        wait "$LOADPID" 2>/dev/null || true
    fi
    if [ "${KEEP:-0}" = 1 ]; then
        echo "stress-suite: logs kept in $LOGS"
    else
        rm -rf "$LOGS"
    fi
}
trap cleanup EXIT
trap 'exit 130' INT TERM

if [ "$LOAD" != 0 ]; then
    # shellcheck disable=SC2086
    $PIN stress-ng --cpu "$LOAD" --quiet >/dev/null 2>&1 &
    LOADPID=$!
fi

export QT_QPA_PLATFORM=offscreen
echo "stress-suite: $RUNS runs of $BUILD, ${CPUS:-all} cores ($CORES), $JOBS jobs, load $LOAD" \
    "${CTEST_ARGS:+, ctest $CTEST_ARGS}"

total_failed=0
run=1
while [ "$run" -le "$RUNS" ]; do
    log="$LOGS/run$run.log"
    start=$(date +%s)
    set +e
    # shellcheck disable=SC2086
    $PIN ctest --test-dir "$BUILD" --output-on-failure -j "$JOBS" ${CTEST_ARGS:-} >"$log" 2>&1
    rc=$?
    set -e
    secs=$(($(date +%s) - start))
    # "  12 - Suite.Name (Failed)" lines of ctest's summary.
    names=$(sed -n '/The following tests FAILED/,$p' "$log" | sed -n 's/^[[:space:]]*[0-9][0-9]* - \([^ ]*\) .*/\1/p')
    count=$(printf '%s' "$names" | grep -c . || true)
    summary=$(grep -E 'tests passed|tests failed' "$log" | tail -n 1 || true)
    echo "run $run: ${secs} s, ${summary:-no summary (ctest exit $rc)}"
    if [ "$count" = 0 ] && [ "$rc" != 0 ]; then
        # ctest failed without naming a test (no tests found, a crash of ctest).
        tail -n "$LINES" "$log" | sed 's/^/    /'
        count=1
    fi
    for name in $names; do
        echo "  FAILED $name"
        # Its output as --output-on-failure printed it: the head, then the
        # lines of failed checks further down.
        awk -v n="$name" -v max="$LINES" '
            /Test +#[0-9]+: / { on = (index($0, ": " n " ") > 0); if (on) { shown = 0 }; next }
            /^ *Start +[0-9]+: / { on = 0; next }
            !on || /^[[:space:]]*$/ { next }
            shown < max { print "    " $0; shown++; next }
            /Failure|Expected|Which is|error:|Sanitizer|terminate/ && flagged < max { print "    > " $0; flagged++ }
        ' "$log"
    done
    total_failed=$((total_failed + count))
    run=$((run + 1))
done

echo "$RUNS runs, $total_failed failed tests"
[ "$total_failed" = 0 ]
