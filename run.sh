#!/usr/bin/env bash
# Builds Vellumet (optimised) and starts it on the example problems.
# With no display, solves the examples with the batch run and prints a line per problem.
set -euo pipefail
cd "$(dirname "$0")"
source tools/setup.sh
vellumet_setup

cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release -DVELLUMET_TESTS=OFF >/dev/null
cmake --build build/release -j "$(vellumet_jobs)"

bin=build/release/bin/vellumet
shopt -s nullglob
examples=(examples/*.pbm)
if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
    exec "$bin" "${examples[@]}"
fi
echo "No display: solving the example problems with the batch run."
status=0
for p in "${examples[@]}"; do
    if "$bin" -solve "$p" >/dev/null 2>&1; then
        echo "solved: $p"
    else
        echo "FAILED: $p"
        status=1
    fi
done
[ ${#examples[@]} -gt 0 ] || echo "There are no example problems yet."
exit $status
