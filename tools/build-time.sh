#!/bin/sh
# Measures what CI pays on a fresh machine: a clone of this checkout built
# with an empty compiler cache and the whole suite run, on two cores.
# Prints CPU (user + system) and wall seconds of each phase.
#
#   tools/build-time.sh [REV]          REV defaults to HEAD
#
# Environment:
#   CPUS=0,1        cores for taskset (two, like the CI machine)
#   JOBS=2          parallel jobs of the build and of ctest
#   KEEP=1          keep the temporary folder
#   TESTS=0         skip the suite
#   EDIT=<file>     driver source edited for the warm rebuild
#                   (default Driver/Nivora/Src/Core/ZKSensorCommand.cpp, or the first
#                   .cpp below Driver/Nivora/Src when that is missing)
#   CMAKE_ARGS=...  extra configure arguments
set -eu
cd "$(dirname "$0")/.."
SRC=$(pwd)
REV=${1:-HEAD}
CPUS=${CPUS:-0,1}
JOBS=${JOBS:-2}

TMP=$(mktemp -d "${TMPDIR:-/tmp}/nivora-build-time.XXXXXX")
cleanup() {
    if [ "${KEEP:-0}" = 1 ]; then
        echo "build-time: kept $TMP"
    else
        rm -rf "$TMP"
    fi
}
trap cleanup EXIT INT TERM

git clone -q --no-local "$SRC" "$TMP/nivora"
git -C "$TMP/nivora" checkout -q "$REV"
# The tests read the outside test data beside the checkout.
for d in "$SRC/../shared" "$(git rev-parse --path-format=absolute --git-common-dir)/../../shared"; do
    if [ -d "$d/testdata" ]; then
        ln -s "$(cd "$d" && pwd)" "$TMP/shared"
        break
    fi
done

# A cache of its own: cold at the start, warm for the rebuild.
export CCACHE_DIR="$TMP/ccache"
export CCACHE_BASEDIR="$TMP/nivora"
export CCACHE_NOHASHDIR=1
export QT_QPA_PLATFORM=offscreen
mkdir -p "$CCACHE_DIR"

RESULTS="$TMP/results"
: >"$RESULTS"

# phase <name> <command...>: runs the command on the chosen cores and records
# its wall, user and system seconds (children included).
phase() {
    name=$1
    shift
    echo "build-time: $name: $*"
    set +e
    /usr/bin/time -f "%e %U %S" -o "$TMP/time.$name" taskset -c "$CPUS" "$@" \
        >"$TMP/log.$name" 2>&1
    rc=$?
    set -e
    tail -n 3 "$TMP/log.$name"
    read -r wall user sys <"$TMP/time.$name" || true
    # /usr/bin/time writes a "Command exited" line first on failure.
    if [ "$rc" != 0 ]; then
        read -r wall user sys <<EOF
$(tail -n 1 "$TMP/time.$name")
EOF
    fi
    echo "$name $wall $user $sys $rc" >>"$RESULTS"
}

B="$TMP/nivora/build"
START_LOAD=$(cut -d' ' -f1-3 /proc/loadavg)
phase configure cmake -S "$TMP/nivora" -B "$B" -G Ninja ${CMAKE_ARGS:-}
phase build cmake --build "$B" -j "$JOBS"
if [ "${TESTS:-1}" != 0 ]; then
    phase tests ctest --test-dir "$B" -j "$JOBS"
fi

# One edited driver source, then a rebuild with the warm cache.
EDIT=${EDIT:-Driver/Nivora/Src/Core/ZKSensorCommand.cpp}
if [ ! -f "$TMP/nivora/$EDIT" ]; then
    EDIT=$(cd "$TMP/nivora" && find Driver/Nivora/Src -name '*.cpp' | sort | head -n 1)
fi
if [ -n "$EDIT" ]; then
    printf '\n// build-time edit\n' >>"$TMP/nivora/$EDIT"
    phase rebuild cmake --build "$B" -j "$JOBS"
    echo "build-time: rebuild after editing $EDIT"
fi
END_LOAD=$(cut -d' ' -f1-3 /proc/loadavg)

echo
echo "build-time: $(git -C "$TMP/nivora" log -1 --format='%h %s') on cores $CPUS, $JOBS jobs"
echo "build-time: load average $START_LOAD at the start, $END_LOAD at the end ($(nproc) cores)"
printf '%-10s %9s %9s %9s %9s %4s\n' phase wall_s cpu_s user_s sys_s rc
while read -r name wall user sys rc; do
    cpu=$(echo "$user $sys" | awk '{printf "%.1f", $1 + $2}')
    printf '%-10s %9s %9s %9s %9s %4s\n' "$name" "$wall" "$cpu" "$user" "$sys" "$rc"
done <"$RESULTS"
awk '$1 != "rebuild" {w += $2; c += $3 + $4} END {printf "%-10s %9.1f %9.1f\n", "total", w, c}' "$RESULTS"
if [ -f "$TMP/log.tests" ]; then
    grep -E 'tests passed|tests failed' "$TMP/log.tests" || true
    # The names of failed tests, so a log without the folder still says which.
    sed -n '/The following tests FAILED/,$p' "$TMP/log.tests" | grep -E '^[[:space:]]+[0-9]+ - ' || true
fi
awk '$5 != 0 {bad = 1} END {exit bad}' "$RESULTS"
