#!/bin/sh
# Runs every libFuzzer harness of tests/fuzz for SECONDS each, one after the
# other (or PARALLEL at a time), with AddressSanitizer and
# UndefinedBehaviorSanitizer:
#
#   tools/fuzz-all.sh SECONDS [NAME ...]     NAME: harnesses to run (default all)
#
# SECONDS 0 only replays the committed corpora (tests/fuzz/corpus/<Name>,
# logs in build-fuzz/fuzz-replay-logs/), so that the reach printed is the
# one CI's replay and the next run start from.
#
# The fuzzers are built in build-fuzz (configured on first use). New inputs
# go to build-fuzz/fuzz-corpus/<Name>, the seeds of tests/fuzz/corpus/<Name>
# stay as they are; a crash, leak, time-out over 1 s or allocation over
# 512 MiB leaves its input in build-fuzz/fuzz-artifacts/<Name>/ and fails.
# Each run's last lines (executions, coverage) go to build-fuzz/fuzz-logs/;
# at the end tools/fuzz-reach.py lists, per group of input readers, the
# share of functions some harness reached and the unreached ones, and a
# group below its line fails the run. The reach is judged once the logs
# hold a listing of every harness (this run's and earlier ones'); a run of
# a few harnesses in a fresh build folder only prints it.
#
# Environment:
#   CPU=8           cores for taskset (default: none)
#   PARALLEL=4      harnesses run at the same time (default 1), on the cores
#                   of CPU in turn when it lists several (CPU=8-11 or 8,9,10,11)
#   JOBS=3          parallel jobs of the build
#   BUILD=dir       fuzz build folder (default build-fuzz)
set -eu
cd "$(dirname "$0")/.."
if [ $# -lt 1 ]; then
    echo "usage: $0 SECONDS [NAME ...]" >&2
    exit 2
fi
seconds=$1
shift
build=${BUILD:-build-fuzz}
jobs=${JOBS:-3}
names=$*
# A harness defines the entry point; the replay main and helper files
# (stubs) do not.
every=
for f in $(grep -l '^extern "C" int LLVMFuzzerTestOneInput([^;]*$' tests/fuzz/Fuzz*.cpp); do
    n=$(basename "$f" .cpp)
    every="$every ${n#Fuzz}"
done
if [ -z "$names" ]; then
    names=$every
fi
logs=$build/fuzz-logs
if [ "$seconds" = 0 ]; then
    logs=$build/fuzz-replay-logs
fi
parallel=${PARALLEL:-1}
# The cores of CPU one by one (8-11 -> 8 9 10 11), for the parallel runs.
cores=
if [ -n "${CPU:-}" ]; then
    for part in $(echo "$CPU" | tr ',' ' '); do
        case "$part" in
        *-*) cores="$cores $(seq "${part%-*}" "${part#*-}" | tr '\n' ' ')" ;;
        *) cores="$cores $part" ;;
        esac
    done
fi
if [ ! -f "$build/CMakeCache.txt" ]; then
    CC=clang-14 CXX=clang++-14 cmake -S . -B "$build" -G Ninja -DNIVORA_FUZZ=ON -DNIVORA_BUILD_QT=OFF
fi
targets=
for n in $names; do
    targets="$targets NivoraFuzz$n"
done
# shellcheck disable=SC2086
cmake --build "$build" -j "$jobs" --target $targets

export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
export LSAN_OPTIONS=${LSAN_OPTIONS:-suppressions=$PWD/tools/sanitizers/lsan.supp}
# One harness; its verdict line goes to $build/fuzz-logs/<Name>.result.
run_one() {
    n=$1
    pin=
    if [ -n "$2" ]; then
        pin="taskset -c $2"
    fi
    corpus=$build/fuzz-corpus/$n
    artifacts=$build/fuzz-artifacts/$n/
    log=$logs/$n.log
    result=$logs/$n.result
    mkdir -p "$corpus" "$artifacts" "$(dirname "$log")"
    if [ "$seconds" = 0 ]; then
        # The committed inputs once each, nothing written.
        set -- -runs=0 "tests/fuzz/corpus/$n"
    else
        set -- -max_total_time="$seconds" "$corpus" "tests/fuzz/corpus/$n"
    fi
    if $pin "$build/bin/NivoraFuzz$n" -timeout=1 -malloc_limit_mb=512 -rss_limit_mb=2048 -print_final_stats=1 \
        -print_coverage=1 -artifact_prefix="$artifacts" "$@" >"$log" 2>&1; then
        runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -1)
        cov=$(grep -E '^#[0-9]+[[:space:]]' "$log" | tail -1 | sed -n 's/.* cov: \([0-9]*\).*/\1/p')
        funcs=$(grep -c '^COVERED_FUNC' "$log" || true)
        echo "$n: $runs executions, cov $cov, $funcs functions reached" >"$result"
    else
        {
            echo "$n FAILED: see $log and $artifacts"
            grep -E '^==[0-9]+==|^SUMMARY|^artifact_prefix|Test unit written' "$log" || true
        } >"$result"
    fi
    cat "$result"
}

failed=
# shellcheck disable=SC2086
set -- $names
while [ $# -gt 0 ]; do
    batch=
    i=0
    while [ $# -gt 0 ] && [ "$i" -lt "$parallel" ]; do
        core=${CPU:-}
        if [ "$parallel" -gt 1 ] && [ -n "$cores" ]; then
            # shellcheck disable=SC2086
            count=$(echo $cores | wc -w)
            # shellcheck disable=SC2086
            core=$(echo $cores | cut -d' ' -f$((i % count + 1)))
        fi
        echo "== $1: $seconds s${core:+ on core $core}"
        run_one "$1" "$core" &
        batch="$batch $1"
        i=$((i + 1))
        shift
    done
    wait
    for n in $batch; do
        if grep -q FAILED "$logs/$n.result"; then
            failed="$failed $n"
        fi
    done
done
# The reach over the input readers, from every listing in the logs (the
# harnesses of earlier runs included).
missing=
for n in $every; do
    if ! grep -q '^COVERED_FUNC' "$logs/$n.log" 2>/dev/null; then
        missing="$missing $n"
    fi
done
reach=0
python3 tools/fuzz-reach.py "$logs" || reach=$?
if [ -n "$failed" ]; then
    echo "failed:$failed" >&2
    exit 1
fi
if [ "$reach" != 0 ]; then
    if [ -n "$missing" ]; then
        echo "the reach is not judged: the logs hold no listing yet of$missing" >&2
    else
        echo "failed: the reach of the input readers is below its line" >&2
        exit 1
    fi
fi
