#!/usr/bin/env bash
# Sets up the machine, builds and runs every test: once as a normal build, once with
# AddressSanitizer and UndefinedBehaviorSanitizer. Run as the superuser (as CI does), it also runs
# the tests that permissions decide, which skip for the superuser, once more as an ordinary user.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh

export QT_QPA_PLATFORM=offscreen
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=0
export UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1

# The tests whose permission cases skip for the superuser.
permission_tests=(tst_persistence tst_scanner)

# Runs the permission tests of build folder $1 as the system user "toolgrove-test", created when
# missing. The executables are copied into a folder that user owns, with its own home, data and
# temporary folders, so nothing depends on who may read the checkout.
run_as_ordinary_user() {
    local build=$1 user=toolgrove-test
    if ! id -u "$user" >/dev/null 2>&1; then
        useradd --system --no-create-home --home-dir /nonexistent --shell /usr/sbin/nologin "$user"
    fi
    local place uid gid
    uid=$(id -u "$user")
    gid=$(id -g "$user")
    place=$(mktemp -d)
    # Removed however the script ends.
    trap "rm -rf '$place'" EXIT
    mkdir -p "$place/bin" "$place/home" "$place/data" "$place/tmp"
    for test in "${permission_tests[@]}"; do
        cp "$build/tests/$test" "$place/bin/"
    done
    chown -R "$user:" "$place"
    chmod 0755 "$place"
    local failed=0
    for test in "${permission_tests[@]}"; do
        echo "-- $test as $user"
        if ! (cd "$place" && env -i PATH=/usr/bin:/bin LANG=C.UTF-8 QT_QPA_PLATFORM=offscreen \
                HOME="$place/home" XDG_DATA_HOME="$place/data" TMPDIR="$place/tmp" \
                setpriv --reuid="$uid" --regid="$gid" --init-groups "$place/bin/$test" -silent); then
            failed=1
        fi
    done
    return $failed
}

# Checks the installation from build folder $1: the Debian package builds and lintian finds no error
# in it (a copyright file and a change log belong in every package); a staged install holds
# exactly the files (and modes) of packaging/installed-files.txt, its launcher entry, AppStream
# file and manual page pass their validators, and the staged program opens its window from the
# moved prefix; as the superuser (or with sudo) the package installs, answers and removes cleanly.
# Runs in a subshell so that its clean-up does not replace the one above.
check_install() (
    local build=$1 place package prefix libdir stage sudo=()
    place=$(mktemp -d)
    trap "rm -rf '$place'" EXIT
    mkdir -p "$place/home" "$place/data" "$place/run"
    chmod 0700 "$place/run"
    # A program started with this environment touches none of the user's data or running window.
    local isolated=(env -u XDG_ACTIVATION_TOKEN -u DESKTOP_STARTUP_ID HOME="$place/home"
        XDG_DATA_HOME="$place/data" XDG_RUNTIME_DIR="$place/run" QT_QPA_PLATFORM=offscreen)

    # The window opens (the module is found and loads) when the program still runs after a few
    # seconds; a missing or broken module ends it at once with status 2.
    opens_window() {
        local status=0
        "${isolated[@]}" timeout 5 "$1" >/dev/null 2>"$place/window.log" || status=$?
        if [[ $status -ne 124 ]]; then
            echo "$1 did not open its window (status $status):" >&2
            cat "$place/window.log" >&2
            return 1
        fi
    }

    echo "-- Debian package"
    package=$(scripts/package.sh "$build")
    echo "$package"
    lintian --fail-on error --tag-display-limit 0 "$package"

    echo "-- staged install"
    prefix=$(sed -n 's/^CMAKE_INSTALL_PREFIX:PATH=//p' "$build/CMakeCache.txt")
    libdir=$(sed -n 's/^CMAKE_INSTALL_LIBDIR:PATH=//p' "$build/CMakeCache.txt")
    DESTDIR="$place/stage" cmake --install "$build" >/dev/null
    stage=$place/stage$prefix
    (cd "$stage" && find . ! -type d -printf '%m %P\n' | sed "s| $libdir/| LIBDIR/|" | LC_ALL=C sort) \
        >"$place/installed"
    diff -u packaging/installed-files.txt "$place/installed"
    desktop-file-validate "$stage/share/applications/org.toolgrove.Toolgrove.desktop"
    appstreamcli validate --no-net --pedantic "$stage/share/metainfo/org.toolgrove.Toolgrove.metainfo.xml"
    mandoc -Tlint -Wwarning "$stage/share/man/man1/toolgrove.1.gz"
    bash -n "$stage/share/bash-completion/completions/toolgrove"
    zsh -n "$stage/share/zsh/vendor-completions/_toolgrove"
    fish --no-execute "$stage/share/fish/vendor_completions.d/toolgrove.fish"
    opens_window "$stage/bin/toolgrove"

    if [[ $(id -u) -ne 0 ]]; then
        if command -v sudo >/dev/null && sudo -n true 2>/dev/null; then
            sudo=(sudo -n)
        else
            echo "-- package install skipped: it needs the superuser or sudo without a password"
            return 0
        fi
    fi
    echo "-- package install, run and removal"
    DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -qq --reinstall --no-install-recommends \
        "$(realpath "$package")" >/dev/null
    dpkg-query -L toolgrove >"$place/files"
    "${isolated[@]}" /usr/bin/toolgrove --version
    "${isolated[@]}" /usr/bin/toolgrove what ls | tee "$place/what"
    grep -q '^ls ' "$place/what"
    opens_window /usr/bin/toolgrove
    DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get remove -y -qq toolgrove >/dev/null
    local left=0 file
    while IFS= read -r file; do
        if [[ -e "$file" && ! -d "$file" ]]; then
            echo "left after removal: $file" >&2
            left=1
        fi
    done <"$place/files"
    [[ $(dpkg-query -W -f='${db:Status-Status}' toolgrove 2>/dev/null) != installed ]] || left=1
    return $left
)

echo "== tests"
scripts/build.sh build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTOOLGROVE_WERROR=ON
ctest --test-dir build --output-on-failure --parallel "$(nproc)"
if [[ $(id -u) -eq 0 ]]; then
    echo "== permission tests as an ordinary user"
    run_as_ordinary_user build
fi

echo "== tests with AddressSanitizer and UndefinedBehaviorSanitizer"
scripts/build.sh build-sanitize -DCMAKE_BUILD_TYPE=Debug -DTOOLGROVE_SANITIZE=address,undefined,float-cast-overflow -DTOOLGROVE_WERROR=ON
ctest --test-dir build-sanitize --output-on-failure --parallel "$(nproc)"

echo "== fuzz targets, a few seconds each"
scripts/fuzz.sh 5

echo "== installation and Debian package"
check_install build
