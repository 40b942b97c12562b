#!/bin/sh
# The ranges of the contour quantities along a 1000-segment zigzag across
# the plane coaxial capacitor (about 1M nodes) against FreeFEM evaluating u
# and its gradient at the same points.
#
# Ours: the example built by vmakeexamples at spacing factor 0.053, solved
# by `vellumet -solve`, opened by ContourRangesBench, which lays the zigzag
# and times ShowDoc::ComputeQuantityRanges (the walk and every contour
# quantity at every sample) and writes the sample points.
# FreeFEM: the same annulus meshed uniformly (h = 7.4e-5 m, about as many
# nodes), u set to the exact potential instead of solved (a solve of that
# size does not end in a bounded run), then u, -dx(u) and -dy(u) evaluated
# at those points; the evaluation alone is timed by the script's clock().
# FreeFEM's whole run is cut off after VELLUMET_BENCH_TIMEOUT seconds (900).
#
#   cmake -S . -B build-bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DVELLUMET_BENCH=ON
#   cmake --build build-bench --target vellumet vmakeexamples ContourRangesBench
#   bench/contour_vs_peers.sh build-bench
#
# One row per run: tool, nodes, samples, seconds.
set -eu

build=${1:-build-bench}
here=$(cd "$(dirname "$0")" && pwd)
for tool in vellumet vmakeexamples ContourRangesBench; do
    [ -x "$build/bin/$tool" ] || { echo "contour_vs_peers: $build/bin/$tool is missing" >&2; exit 2; }
done
build=$(cd "$build" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
factor=${VELLUMET_BENCH_FACTOR:-0.053}
size=${VELLUMET_BENCH_SIZE:-7.4e-5}
segments=${VELLUMET_BENCH_SEGMENTS:-1000}

printf '%-9s %9s %9s %9s\n' tool nodes samples seconds
d=$work/ours
"$build/bin/vmakeexamples" "$d" "$factor" > /dev/null
(cd "$d" && "$build/bin/vellumet" -solve coax.pbm > solve.log 2>&1)
set -- $("$build/bin/ContourRangesBench" "$d/coax.pbm" "$segments" "$work/points.txt")
printf '%-9s %9s %9s %9s\n' vellumet "$2" "$6" "$8"

if command -v FreeFem++ > /dev/null; then
    mkdir -p "$work/ff"
    cp "$here/peers/contour_ranges.edp" "$work/ff/"
    n=$(wc -l < "$work/points.txt")
    if (cd "$work/ff" && timeout "${VELLUMET_BENCH_TIMEOUT:-900}" FreeFem++ -nw contour_ranges.edp "$size" "$n" "$work/points.txt" > ff.log 2>&1); then
        set -- $(sed -n 's/^RESULT //p' "$work/ff/ff.log")
        printf '%-9s %9s %9s %9s\n' freefem "$2" "$4" "$6"
    else
        echo "FreeFEM did not finish within ${VELLUMET_BENCH_TIMEOUT:-900} s: no FreeFEM row"
    fi
else
    echo "FreeFem++ is not installed: no FreeFEM row"
fi
