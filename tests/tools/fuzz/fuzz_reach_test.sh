#!/bin/sh
# tools/fuzz-reach.py over coverage listings of the generic sensor's group:
# a group below its line fails, one at it passes, and a reader whose reason
# says it is never called leaves the count (the checkout's unreached.txt).
set -eu
reach=$1
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
src=/x/Driver/Nivora/Src/Sensors/Generic/SensorGeneric.cpp

listing() {
    mkdir -p "$dir/$1"
    printf '%s\n' \
        "COVERED_FUNC: hits: 3 edges: 5/9 SensorGeneric::CheckFrameStart(unsigned char const*, int, int&) $src:74" \
        "$2_FUNC: hits: 0 edges: 0/12 SensorGeneric::ReadAnswer(ParamExchange&) $src:131" \
        "UNCOVERED_FUNC: hits: 0 edges: 0/2 SensorGeneric::ExtractRawValue(unsigned char const*, int&, int, double&) $src:91" \
        >"$dir/$1/Harness.log"
}

fail() {
    echo "FAIL: $*" >&2
    exit 1
}

listing at COVERED
python3 "$reach" "$dir/at" >"$dir/at.out" 2>&1 || fail "2 of 2 reached fails: $(cat "$dir/at.out")"
grep -q '^generic-sensor *2 of *2 reached (100.0 %).*1 not counted' "$dir/at.out" || fail "$(cat "$dir/at.out")"

listing below UNCOVERED
if python3 "$reach" "$dir/below" >"$dir/below.out" 2>&1; then
    fail "1 of 2 reached passes: $(cat "$dir/below.out")"
fi
grep -q '^generic-sensor *1 of *2 reached ( 50.0 %).*BELOW THE LINE' "$dir/below.out" || fail "$(cat "$dir/below.out")"
grep -q 'unreached SensorGeneric::ReadAnswer$' "$dir/below.out" || fail "$(cat "$dir/below.out")"
echo "ok"
