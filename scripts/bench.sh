#!/usr/bin/env bash
# Installs the peer programs, builds the benchmark programs in build-bench, runs every benchmark and
# prints the ratio table (our figure / the peer's, measured in the same run; lower is better).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh --bench

generator=()
command -v ninja >/dev/null && generator=(-G Ninja)
cmake -S . -B build-bench "${generator[@]}" -DCMAKE_BUILD_TYPE=Release -DTOOLGROVE_BUILD_BENCH=ON \
    -DTOOLGROVE_BUILD_TESTS=OFF >/dev/null
benches=(bench_scan bench_summary bench_search bench_catalog bench_interface bench_startup bench_cli bench_prompt)
cmake --build build-bench --parallel "$(nproc)" --target "${benches[@]}"

rows=$(mktemp)
trap 'rm -f "$rows"' EXIT
# The scan is measured as an ordinary user: the superuser's scan asks the system for every execute
# test, which a user's scan does not, so as root it runs (with find, its peer) as "nobody".
as_user=()
if [[ $(id -u) -eq 0 ]] && command -v setpriv >/dev/null; then
    as_user=(setpriv --reuid=nobody --regid=nogroup --clear-groups)
fi
for bench in "${benches[@]}"; do
    echo
    runner=()
    [[ $bench == bench_scan ]] && runner=("${as_user[@]}")
    # Details go to the terminal; the ratio rows are kept for the table.
    "${runner[@]}" build-bench/bench/$bench | while IFS= read -r line; do
        if [[ $line == RATIO* ]]; then
            printf '%s\n' "$line" >>"$rows"
        else
            printf '%s\n' "$line"
        fi
    done
done

echo
echo "Ratio table (ours / peer, same run)"
awk -F '\t' '
    BEGIN { printf "%-10s %-58s %12s %12s %8s %8s %s\n", "benchmark", "measure", "ours", "peer", "ratio", "goal", "" }
    { printf "%-10s %-58s %12s %12s %8s %8s %s\n", $2, $3, $4, $5, $6, $7, $8 }
' "$rows"
