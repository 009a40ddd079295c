#!/usr/bin/env bash
# Builds the fuzz targets (clang, libFuzzer, AddressSanitizer, UndefinedBehaviorSanitizer) in
# build-fuzz and runs each of them for the given number of seconds: scripts/fuzz.sh [seconds]
# (default 60). Each starts from its seeds in fuzz/corpus and keeps what it learns in
# build-fuzz/corpus; an input that makes a target fail is kept in build-fuzz/findings and ends the
# script with the target's report.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-60}
folder=build-fuzz

options=()
if [[ ! -f "$folder/CMakeCache.txt" ]]; then
    command -v ninja >/dev/null && options+=(-G Ninja)
    options+=(-DCMAKE_CXX_COMPILER=clang++)
fi
command -v ccache >/dev/null && options+=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
cmake -S . -B "$folder" "${options[@]}" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTOOLGROVE_BUILD_FUZZ=ON \
    -DTOOLGROVE_BUILD_TESTS=OFF -DTOOLGROVE_SANITIZE=address,undefined,float-cast-overflow >/dev/null
cmake --build "$folder" --parallel "$(nproc)" --target fuzz_targets

export ASAN_OPTIONS=detect_leaks=1:abort_on_error=0
export UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1
declare -A dictionaries=([package]=json [catalog]=json [library]=json [manual_page]=manual [manual_gzip]=manual)
mkdir -p "$folder/findings"
for name in package catalog library manual_page manual_gzip; do
    target=fuzz_$name
    corpus=$folder/corpus/$name
    log=$folder/findings/$target.log
    mkdir -p "$corpus"
    status=0
    "$folder/fuzz/$target" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 \
        -dict="fuzz/${dictionaries[$name]}.dict" -artifact_prefix="$folder/findings/$target-" \
        "$corpus" "fuzz/corpus/$name" >"$log" 2>&1 || status=$?
    runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log")
    units=$(find "$corpus" -type f | wc -l)
    if [[ $status -ne 0 ]]; then
        echo "$target: FAILED after ${runs:-?} runs (input in $folder/findings)"
        tail -n 60 "$log"
        exit 1
    fi
    echo "$target: ${runs:-0} runs in $seconds s, no failure; corpus of $units inputs"
done
