#!/usr/bin/env bash
# Checks every option of the description library's examples against the manual pages installed on
# this machine and prints the examples whose options a page does not mention (the goal is none),
# then the counts: commands with examples, examples, examples checked against a page, problems.
# scripts/check-example-options.sh [LIBRARY.json]   (default: the library built into the program)
# Builds only the tool it runs, in build/. Exit status 1 when any example has such an option.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
options=()
if [[ ! -f build/CMakeCache.txt ]]; then
    command -v ninja >/dev/null && options+=(-G Ninja)
fi
command -v ccache >/dev/null && options+=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
cmake -S . -B build "${options[@]}" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build --parallel "$(nproc)" --target toolgrove-example-options >/dev/null
build/tools/toolgrove-example-options "$@"
