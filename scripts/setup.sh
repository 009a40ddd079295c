#!/usr/bin/env bash
# Installs what a fresh Debian 12 machine lacks to build, test and run Toolgrove.
# Idempotent: when everything is there it only checks and returns.
# With --bench it also installs the peers the benchmarks measure against.
set -euo pipefail

packages=(
    g++ cmake ninja-build pkg-config
    qt6-base-dev qt6-base-dev-tools qt6-svg-dev libgl-dev
    zlib1g-dev libisal-dev libicu-dev libfontconfig-dev
    clang libclang-rt-14-dev
    zsh fish mandoc groff-base qt6-translations-l10n
    bootstrap-icons fonts-noto-cjk
    xvfb xauth
    desktop-file-utils appstream dpkg-dev file lintian
    unicode-data
)
if [[ "${1:-}" == "--bench" ]]; then
    packages+=(fzf man-db findutils grep python3 time)
fi

missing=()
for package in "${packages[@]}"; do
    status=$(dpkg-query -W -f='${db:Status-Status}' "$package" 2>/dev/null || true)
    [[ "$status" == "installed" ]] || missing+=("$package")
done
[[ ${#missing[@]} -eq 0 ]] && exit 0

if [[ $(id -u) -ne 0 ]]; then
    if command -v sudo >/dev/null && sudo -n true 2>/dev/null; then
        exec sudo "$0" "$@"
    fi
    echo "Toolgrove needs these Debian packages. Please run:" >&2
    echo "  sudo apt-get update && sudo apt-get install -y --no-install-recommends ${missing[*]}" >&2
    exit 1
fi

echo "Installing: ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
apt-get update -qq
apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
