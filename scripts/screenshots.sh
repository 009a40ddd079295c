#!/usr/bin/env bash
# Renders the window offscreen in its main states over a fixed fixture catalog into PNG files:
# scripts/screenshots.sh [FOLDER]   (default: docs/screenshots)
set -euo pipefail
cd "$(dirname "$0")/.."
folder=${1:-docs/screenshots}
scripts/setup.sh
scripts/build.sh build -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build --target toolgrove-screenshots >/dev/null
mkdir -p "$folder"
QT_QPA_PLATFORM=offscreen build/tests/toolgrove-screenshots "$folder"
