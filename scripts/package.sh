#!/usr/bin/env bash
# Builds the Debian package of Toolgrove: scripts/package.sh [FOLDER]   (default: build-package)
# A fresh folder is configured for a release without the tests; an existing one (the test run's
# "build") is reused as it is, with the install prefix set to /usr. Prints the path of the package.
set -euo pipefail
cd "$(dirname "$0")/.."
folder=${1:-build-package}
scripts/setup.sh >&2

options=(-DCMAKE_INSTALL_PREFIX=/usr)
if [[ ! -f "$folder/CMakeCache.txt" ]]; then
    options+=(-DCMAKE_BUILD_TYPE=RelWithDebInfo -DTOOLGROVE_BUILD_TESTS=OFF)
fi
scripts/build.sh "$folder" "${options[@]}" >&2

rm -rf "$folder/package"
cpack --config "$folder/CPackConfig.cmake" -B "$folder/package" >&2
package=$(find "$folder/package" -maxdepth 1 -name '*.deb' | head -n 1)
[[ -n "$package" ]] || { echo "package.sh: no package was built" >&2; exit 1; }
echo "$package"
