#!/usr/bin/env bash
# Builds Vellumet (optimised) and starts it on the example problems.
# With a display every example opens in the program; with none, the batch run
# solves them and prints a line per problem and the final count.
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
if [ ${#examples[@]} -eq 0 ]; then
    echo "There are no example problems yet."
    exit 0
fi
# A line per solved problem and the final count on standard output; the
# progress of each solve on standard error.  Status 0 when all were solved.
exec "$bin" -solve "${examples[@]}"
