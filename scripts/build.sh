#!/usr/bin/env bash
# Configures and builds one build folder: scripts/build.sh FOLDER [extra cmake arguments...]
set -euo pipefail
cd "$(dirname "$0")/.."
folder=$1
shift
generator=()
command -v ninja >/dev/null && generator=(-G Ninja)
if [[ ! -f "$folder/CMakeCache.txt" ]]; then
    cmake -S . -B "$folder" "${generator[@]}" "$@" >/dev/null
fi
cmake --build "$folder" --parallel "$(nproc)"
