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
