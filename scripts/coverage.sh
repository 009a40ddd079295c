#!/usr/bin/env bash
# Scans this machine with the project's own scanner and reports how much of what it finds the
# bundled description library describes, and which commands only a family rule describes (their
# purpose merely repeats the name).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
scripts/build.sh build -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
build/tools/toolgrove-coverage
