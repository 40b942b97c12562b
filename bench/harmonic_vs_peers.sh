#!/bin/sh
# The time-harmonic solver against FreeFEM on a round copper wire (radius
# 5 mm, 50 Hz, in air, A = 0 on a circle of 5 cm, first-order triangles) at
# about 10k, 100k and 1M nodes.
#
# Ours: the example acwire built by vmakeexamples at a spacing factor (our
# mesher, graded towards the wire), a total current of 100 A, solved by
# `vellumet -solve` (the solve with its outer iteration over the conductor,
# and the derivative stage; meshing not timed).  The error column comes from
# HarmonicSolveBench, which solves the same file again: the relative error of
# the resistance ratio R_ac/R_dc against Re[(k a/2) J0(k a)/J1(k a)].
# FreeFEM: buildmesh with border points of spacing h, the same complex
# system driven by 1 V per metre (the source density sigma U) with its
# default sparse solver; the wall time includes its mesh generation, the
# mesh and solve times printed by the script itself are given too.
#
#   cmake -S . -B build-bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DVELLUMET_BENCH=ON -DVELLUMET_UI=OFF
#   cmake --build build-bench --target vellumet vmakeexamples HarmonicSolveBench
#   bench/harmonic_vs_peers.sh build-bench   # needs FreeFem++ and /usr/bin/time (the peer is optional)
#
# One row per run: tool, nodes, wall seconds, peak memory (MB), relative
# error of R_ac.
set -eu

here=$(cd "$(dirname "$0")" && pwd)
. "$here/common.sh"
bench_setup "${1:-build-bench}" HarmonicSolveBench

# Spacing factors of our example and uniform sizes of the peer's meshes for
# about 10k, 100k and 1M nodes (area 7.85e-3 m^2).
factors=${VELLUMET_BENCH_FACTORS:-"0.43 0.137 0.043"}
sizes=${VELLUMET_BENCH_SIZES:-"9.5e-4 3e-4 9.5e-5"}

printf '%-9s %9s %9s %9s %11s\n' tool nodes seconds 'peak MB' relerr

for f in $factors; do
    d=$work/ours-$f
    "$build/bin/vmakeexamples" "$d" "$f" acwire > /dev/null
    (cd "$d" && timed "$d/solve.log" "$build/bin/vellumet" -solve acwire.pbm)
    set -- $("$build/bin/HarmonicSolveBench" "$d/acwire.pbm")
    printf '%-9s %9s %9s %9d %11s   (outer steps %s)\n' vellumet "$2" "$(field 1 "$d/solve.log")" \
        $(( $(field 2 "$d/solve.log") / 1024 )) "${10}" "$4"
    rm -rf "$d"
done

if command -v FreeFem++ > /dev/null; then
    for h in $sizes; do
        d=$work/ff-$h
        mkdir -p "$d"
        (cd "$d" && timed "$d/solve.log" FreeFem++ -nw -v 0 "$here/peers/acwire.edp" "$h")
        set -- $(grep '^RESULT' "$d/solve.log")
        printf '%-9s %9s %9s %9d %11s   (mesh %.2f s, solve %.2f s)\n' freefem "$3" "$(field 1 "$d/solve.log")" \
            $(( $(field 2 "$d/solve.log") / 1024 )) "${13}" "$5" "$7"
        rm -rf "$d"
    done
else
    echo "FreeFem++ is not installed: no FreeFEM rows"
fi
