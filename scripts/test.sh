#!/usr/bin/env bash
# Sets up the machine, builds and runs every test: once as a normal build, once with
# AddressSanitizer and UndefinedBehaviorSanitizer.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh

export QT_QPA_PLATFORM=offscreen
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=0
export UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1

echo "== tests"
scripts/build.sh build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTOOLGROVE_WERROR=ON
ctest --test-dir build --output-on-failure --parallel "$(nproc)"

echo "== tests with AddressSanitizer and UndefinedBehaviorSanitizer"
scripts/build.sh build-sanitize -DCMAKE_BUILD_TYPE=Debug -DTOOLGROVE_SANITIZE=address,undefined,float-cast-overflow -DTOOLGROVE_WERROR=ON
ctest --test-dir build-sanitize --output-on-failure --parallel "$(nproc)"

echo "== fuzz targets, a few seconds each"
scripts/fuzz.sh 5
