#!/bin/sh
# The field export of a 1000 x 1000 grid over the plane coaxial capacitor
# (about 1M mesh nodes) against FreeFEM interpolating its solution onto the
# same grid and writing it.
#
# Ours: the example built by vmakeexamples at spacing factor 0.053, solved
# by `vellumet -solve`, exported by ExportBench (WriteExportFile: every node
# located from its neighbour's element, the potential evaluated and written
# as text).  FreeFEM: the same geometry meshed uniformly (h = 7.4e-5 m),
# solved, then u(x, y) at every grid node written to a text file; the
# interpolation and writing alone are timed by the script's clock().  The
# FreeFEM run is bounded by VELLUMET_BENCH_TIMEOUT seconds (default 900).
#
#   cmake -S . -B build-bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DVELLUMET_BENCH=ON
#   cmake --build build-bench --target vellumet vmakeexamples ExportBench
#   bench/export_vs_peers.sh build-bench
#
# One row per run: tool, mesh nodes, grid nodes, seconds.
set -eu

here=$(cd "$(dirname "$0")" && pwd)
. "$here/common.sh"
bench_setup "${1:-build-bench}" ExportBench
factor=${VELLUMET_BENCH_FACTOR:-0.053}
size=${VELLUMET_BENCH_SIZE:-7.4e-5}
grid=${VELLUMET_BENCH_GRID:-1000}
limit=${VELLUMET_BENCH_TIMEOUT:-900}

printf '%-9s %9s %9s %9s\n' tool nodes grid seconds
d=$work/ours
"$build/bin/vmakeexamples" "$d" "$factor" > /dev/null
(cd "$d" && "$build/bin/vellumet" -solve coax.pbm > solve.log 2>&1)
set -- $("$build/bin/ExportBench" "$d/coax.pbm" "$grid" "$work/ours-grid.txt")
printf '%-9s %9s %9s %9s\n' vellumet "$2" "$4" "$6"
rm -f "$work/ours-grid.txt"

if command -v FreeFem++ > /dev/null; then
    mkdir -p "$work/ff"
    cp "$here/peers/export_grid.edp" "$work/ff/"
    if (cd "$work/ff" && timeout "$limit" FreeFem++ -nw export_grid.edp "$size" "$grid" "$work/ff/grid.txt" > ff.log 2>&1); then
        set -- $(sed -n 's/^RESULT //p' "$work/ff/ff.log")
        printf '%-9s %9s %9s %9s\n' freefem "$2" "$4" "$6"
    else
        echo "FreeFEM did not finish within $limit seconds: no FreeFEM row"
    fi
else
    echo "FreeFem++ is not installed: no FreeFEM row"
fi
