#!/usr/bin/env bash
# Configures and builds one build folder: scripts/build.sh FOLDER [extra cmake arguments...]
# Configure runs every time, so options given here reach an existing build folder too.
set -euo pipefail
cd "$(dirname "$0")/.."
folder=$1
shift
options=()
if [[ ! -f "$folder/CMakeCache.txt" ]]; then
    command -v ninja >/dev/null && options+=(-G Ninja)
fi
command -v ccache >/dev/null && options+=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
cmake -S . -B "$folder" "${options[@]}" "$@" >/dev/null
cmake --build "$folder" --parallel "$(nproc)"
