#!/usr/bin/env bash
# Scans this machine with the project's own scanner, runs the everyday task queries of
# tools/search-queries.tsv through the catalog search and prints the share of the expected installed
# commands that each query and the whole table find. Builds only the tool it runs, in build/.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
options=()
if [[ ! -f build/CMakeCache.txt ]]; then
    command -v ninja >/dev/null && options+=(-G Ninja)
fi
command -v ccache >/dev/null && options+=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
cmake -S . -B build "${options[@]}" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build --parallel "$(nproc)" --target toolgrove-search-quality >/dev/null
build/tools/toolgrove-search-quality tools/search-queries.tsv "$@"
