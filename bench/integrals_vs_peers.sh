#!/bin/sh
# Two integral quantities of the plane coaxial capacitor (about 1M nodes)
# against FreeFEM on a mesh of the same size: the stored energy over the
# whole dielectric (ours: IntegrateBlocks over a square round the model;
# FreeFEM: int2d) and the charge on the circle r = 2 cm (ours:
# IntegrateContour, the walk through the mesh; FreeFEM: int1d on a level
# set).  Only the integrations are timed.
#
# Ours: the example built by vmakeexamples at spacing factor 0.053, solved
# by `vellumet -solve`, opened and integrated by IntegralsBench.
# FreeFEM: the same geometry meshed uniformly (h = 7.4e-5 m) with the
# potential laid on from its closed form (no solve).  Each run is bounded
# by a timeout (VELLUMET_BENCH_TIMEOUT seconds, default 900).
#
#   cmake -S . -B build-bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DVELLUMET_BENCH=ON
#   cmake --build build-bench --target vellumet vmakeexamples IntegralsBench
#   bench/integrals_vs_peers.sh build-bench
#
# One row per run: tool, nodes, energy (J/m), seconds, charge (C/m), seconds.
set -eu

here=$(cd "$(dirname "$0")" && pwd)
. "$here/common.sh"
bench_setup "${1:-build-bench}" IntegralsBench
factor=${VELLUMET_BENCH_FACTOR:-0.053}
size=${VELLUMET_BENCH_SIZE:-7.4e-5}
limit=${VELLUMET_BENCH_TIMEOUT:-900}

printf '%-9s %9s %12s %8s %12s %8s\n' tool nodes energy seconds charge seconds
d=$work/ours
"$build/bin/vmakeexamples" "$d" "$factor" > /dev/null
(cd "$d" && timeout "$limit" "$build/bin/vellumet" -solve coax.pbm > solve.log 2>&1)
set -- $(timeout "$limit" "$build/bin/IntegralsBench" "$d/coax.pbm")
printf '%-9s %9s %12s %8s %12s %8s\n' vellumet "$2" "$4" "$6" "$8" "${10}"

if command -v FreeFem++ > /dev/null; then
    mkdir -p "$work/ff"
    cp "$here/peers/integrals.edp" "$work/ff/"
    if (cd "$work/ff" && timeout "$limit" FreeFem++ -nw integrals.edp "$size" > ff.log 2>&1); then
        set -- $(sed -n 's/^RESULT //p' "$work/ff/ff.log")
        printf '%-9s %9s %12s %8s %12s %8s\n' freefem "$2" "$4" "$6" "$8" "${10}"
    else
        echo "FreeFEM did not finish within $limit s: no FreeFEM row"
    fi
else
    echo "FreeFem++ is not installed: no FreeFEM row"
fi
