#!/bin/sh
# The stress solver against FreeFEM on the thick cylinder under internal
# pressure (plane strain, radii 5 cm and 10 cm, 100 MPa, steel, one quarter
# with symmetry edges, first-order triangles) at about 10k, 100k and 1M nodes.
#
# Ours: the example built by vmakeexamples at a spacing factor (our mesher,
# graded towards the bore), solved by `vellumet -solve` (the solver and the
# derivative stage; meshing not timed); the error columns come from
# StressSolveBench, which solves the same file again and compares the radial
# displacement with Lame's, relative to its value at the bore.
# FreeFEM: buildmesh with border points of spacing h and a P1 x P1 solve with
# its default sparse solver; the wall time includes its mesh generation, the
# solve time it prints itself is given too.
#
#   cmake -S . -B build-bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DVELLUMET_BENCH=ON -DVELLUMET_UI=OFF
#   cmake --build build-bench --target vellumet vmakeexamples StressSolveBench
#   bench/stress_vs_peers.sh build-bench   # needs /usr/bin/time; FreeFem++ optional
#
# One row per run: tool, nodes, wall seconds, peak memory (MB), largest
# relative error of u_r at the bore and over all nodes.
set -eu

here=$(cd "$(dirname "$0")" && pwd)
. "$here/common.sh"
bench_setup "${1:-build-bench}" StressSolveBench

# Spacing factors of our example and uniform sizes of FreeFEM's meshes for
# about 10k, 100k and 1M nodes (area 5.89e-3 m^2).
factors=${FACTORS:-"0.396 0.125 0.0396"}
sizes=${SIZES:-"8.2e-4 2.6e-4 8.2e-5"}

printf '%-9s %9s %9s %9s %11s %11s\n' tool nodes seconds 'peak MB' boreerr maxerr

for f in $factors; do
    d=$work/ours-$f
    "$build/bin/vmakeexamples" "$d" "$f" cylinder > /dev/null
    (cd "$d" && timed "$d/solve.log" "$build/bin/vellumet" -solve cylinder.pbm)
    set -- $("$build/bin/StressSolveBench" "$d/cylinder.pbm")
    printf '%-9s %9s %9s %9d %11s %11s\n' vellumet "$2" "$(field 1 "$d/solve.log")" \
        $(( $(field 2 "$d/solve.log") / 1024 )) "$6" "$8"
    rm -rf "$d"
done

if command -v FreeFem++ > /dev/null; then
    for h in $sizes; do
        d=$work/freefem-$h
        mkdir -p "$d"
        timed "$d/run.log" FreeFem++ -nw -v 0 "$here/peers/cylinder.edp" "$h"
        set -- $(grep '^RESULT' "$d/run.log")
        printf '%-9s %9s %9s %9d %11s %11s   (solve %s s)\n' freefem "$3" "$(field 1 "$d/run.log")" \
            $(( $(field 2 "$d/run.log") / 1024 )) "$9" "${11}" "$7"
    done
else
    echo "FreeFem++ not found: no peer rows" >&2
fi
