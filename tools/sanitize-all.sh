#!/bin/sh
# Builds and runs the whole suite under each sanitizer through test.sh, one
# after the other, and sums each run up as
#
#   <sanitizer>: N tests, M failed, K reports
#
# followed by the failed tests and the first frames of every report. Every
# process writes its reports to a file of its own, so a report of a test that
# passed (a child process, a data race the test survived) is counted too.
#
#   tools/sanitize-all.sh [SANITIZER[=BUILD_DIR] ...]
#
# The default is "address,undefined thread", each in test.sh's folder for it.
#
# Environment:
#   JOBS=N            build and ctest jobs (default: test.sh's)
#   BUILD_PREFIX=dir  build folders are <dir>-<sanitizer> (default build)
#   FRAMES=4          frames shown of each stack of a report
#   CTEST_ARGS=...    handed to test.sh (-R Name, ...)
# Logs and reports stay in <build folder>/sanitize-logs/. The exit status is 0
# only when every run built, and ran its tests with none failed and no report.
set -eu
cd "$(dirname "$0")/.."
ROOT=$(pwd)
SANITIZERS=${*:-address,undefined thread}
FRAMES=${FRAMES:-4}
PREFIX=${BUILD_PREFIX:-build}

# The heading of each report and the first frames of its first two stacks.
show_reports() {
    awk -v frames="$FRAMES" '
        FNR == 1 { inreport = 0 }
        /==[0-9]+==ERROR: [A-Za-z]+Sanitizer|WARNING: ThreadSanitizer:|: runtime error: / {
            sub(/^.*==[0-9]+==/, "")
            print "  " FILENAME ": " $0
            inreport = 1; stacks = 0; shown = 0; instack = 0
            next
        }
        inreport && /^ *#[0-9]+ / {
            if (!instack) { instack = 1; stacks++; shown = 0 }
            if (stacks <= 2 && shown < frames) { sub(/^ +/, ""); print "      " $0; shown++ }
            next
        }
        { instack = 0 }
    ' "$@"
}

count_reports() {
    cat "$@" 2>/dev/null | grep -cE '==[0-9]+==ERROR: [A-Za-z]+Sanitizer|WARNING: ThreadSanitizer:|: runtime error: ' ||
        true
}

status=0
for arg in $SANITIZERS; do
    san=${arg%%=*}
    build="$PREFIX-$(echo "$san" | tr ',' '-')"
    [ "$arg" = "$san" ] || build=${arg#*=}
    case "$build" in
    /*) ;;
    *) build="$ROOT/$build" ;;
    esac
    logs="$build/sanitize-logs"
    rm -rf "$logs"
    mkdir -p "$logs/reports"
    path="log_path=$logs/reports/report"
    echo "sanitize-all: $san in $build (log: $logs/test.log)"
    set +e
    ASAN_OPTIONS="$path${ASAN_OPTIONS:+:$ASAN_OPTIONS}" \
        UBSAN_OPTIONS="$path:print_stacktrace=1${UBSAN_OPTIONS:+:$UBSAN_OPTIONS}" \
        TSAN_OPTIONS="$path${TSAN_OPTIONS:+:$TSAN_OPTIONS}" \
        NIVORA_SANITIZE="$san" BUILD_DIR="$build" ./test.sh >"$logs/test.log" 2>&1
    rc=$?
    set -e
    summary=$(grep -E '^[0-9]+% tests passed, [0-9]+ tests? failed out of [0-9]+' "$logs/test.log" | tail -n 1 || true)
    if [ -z "$summary" ]; then
        echo "$san: no tests ran (test.sh exited with $rc):"
        tail -n 15 "$logs/test.log" | sed 's/^/  /'
        status=1
        continue
    fi
    total=$(echo "$summary" | sed -E 's/.* out of ([0-9]+).*/\1/')
    failed=$(echo "$summary" | sed -E 's/.*, ([0-9]+) tests? failed.*/\1/')
    # UndefinedBehaviorSanitizer beside AddressSanitizer writes to standard error: the
    # failed test's output in the log holds its report.
    set -- "$logs"/reports/report.*
    [ -e "$1" ] || set --
    set -- "$logs/test.log" "$@"
    reports=$(count_reports "$@")
    echo "$san: $total tests, $failed failed, $reports reports"
    skipped=$(sed -n '/^The following tests did not run:/,/^$/p' "$logs/test.log" | grep -c 'Skipped' || true)
    [ "$skipped" = 0 ] || echo "  ($skipped of them skipped, listed in the log)"
    if [ "$failed" != 0 ]; then
        sed -n '/^The following tests FAILED:/,/^$/p' "$logs/test.log" | sed '1d;/^$/d'
    fi
    show_reports "$@"
    if [ "$rc" != 0 ] || [ "$failed" != 0 ] || [ "$reports" != 0 ]; then
        status=1
    fi
done
exit $status
