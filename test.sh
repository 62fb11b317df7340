#!/bin/sh
# Sets up a fresh machine, builds everything and runs the whole test suite.
#   ./test.sh                       normal build in ./build
#   NIVORA_SANITIZE=address,undefined ./test.sh   sanitizer build in ./build-address-undefined
set -eu
cd "$(dirname "$0")"
ROOT=$(pwd)

./tools/install-deps.sh

export CCACHE_BASEDIR="$ROOT"
export CCACHE_NOHASHDIR=1
SAN=${NIVORA_SANITIZE:-}
if [ -n "$SAN" ]; then
    BUILD=${BUILD_DIR:-build-$(echo "$SAN" | tr ',' '-')}
else
    BUILD=${BUILD_DIR:-build}
fi
JOBS=${JOBS:-$(nproc)}

# Wall seconds of each phase, printed at the end of every run (also a failed one).
T0=$(date +%s)
T_CONFIGURE=-
T_BUILD=-
T_TESTS=-
print_times() {
    echo "test.sh: wall seconds: configure $T_CONFIGURE, build $T_BUILD, tests $T_TESTS" \
        "(total $(($(date +%s) - T0)), $JOBS jobs, $(nproc) cores)"
}
trap print_times EXIT

# Unformatted sources fail the run before anything is built.
./tools/format.sh --check
# So do include cycles between the program's folders and pages known below them.
./tools/check-src-layers.py

# A full disk shows up late, as a failed copy or link: say it at the start.
mkdir -p "$BUILD"
FREE_MB=$(df -Pm "$BUILD" | awk 'NR == 2 { print $4 }')
if [ "${FREE_MB:-0}" -lt 4096 ]; then
    echo "test.sh: warning: only $FREE_MB MB free for $BUILD; a build from scratch and the tests need about 4 GB" >&2
fi

t=$(date +%s)
cmake -S . -B "$BUILD" -G Ninja -DNIVORA_SANITIZE="$SAN" ${CMAKE_ARGS:-}
T_CONFIGURE=$(($(date +%s) - t))
t=$(date +%s)
cmake --build "$BUILD" -j "$JOBS"
T_BUILD=$(($(date +%s) - t))

export QT_QPA_PLATFORM=offscreen
EXCLUDE=""
case "$SAN" in
*address* | *leak*)
    # Qt's and the system's allocations kept until exit; leaks of our own code still fail.
    export LSAN_OPTIONS="suppressions=$ROOT/tools/sanitizers/lsan.supp${LSAN_OPTIONS:+:$LSAN_OPTIONS}"
    ;;
esac
case "$SAN" in
*thread*)
    # Qt (WebEngine included) is not built with the sanitizer: its locks and
    # atomics are invisible to it, so the tests of the Qt parts stay out.
    EXCLUDE="-LE webengine|qt"
    ;;
esac
t=$(date +%s)
set +e
# shellcheck disable=SC2086
ctest --test-dir "$BUILD" --output-on-failure -j "$JOBS" $EXCLUDE ${CTEST_ARGS:-}
rc=$?
set -e
T_TESTS=$(($(date +%s) - t))
exit $rc
