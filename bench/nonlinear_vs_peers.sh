#!/bin/sh
# The nonlinear scalar solver against FreeFEM (and GetDP when installed) on the
# wire in an iron sleeve: a wire of radius 5 mm carrying 2000 A, an iron
# sleeve from 1 cm to 2 cm with the curve H = h1 B + h3 B^3 (h1 = 1/(1000 mu0),
# h3 = 5000), air to 5 cm where A = 0; first-order triangles, Newton's method
# from A = 0, at about 10k, 100k and 1M nodes.
#
# Ours: the variant built by `vmakeexamples DIR FACTOR sleevecubic` (our mesher,
# graded towards the circles), solved by `vellumet -solve` (the nonlinear
# stage and the derivative stage; meshing not timed) on all the machine's
# hardware threads; the passes and error columns come from NonlinearSolveBench,
# which solves the same file again: the relative error of A(r1) - A(r2)
# against the integral of the exact B, and the root-mean-square relative
# error of B at the interior nodes inside the sleeve (recovered nodal B).
# FreeFEM: buildmesh with border points of spacing h, P1, a scripted Newton
# loop on the same curve with its default sparse solver until the squared
# correction ratio is below 1e-12 (our normal precision target); the B error
# is that of the element-wise B at the iron elements' centroids.  Its wall
# time includes its mesh generation; the script's own solve time is given too.
#
#   cmake -S . -B build-bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DVELLUMET_BENCH=ON -DVELLUMET_UI=OFF
#   cmake --build build-bench --target vellumet vmakeexamples NonlinearSolveBench
#   bench/nonlinear_vs_peers.sh build-bench   # needs FreeFem++ (optional), /usr/bin/time
#
# One row per run: tool, nodes, wall seconds, peak memory (MB), Newton passes,
# error of A(r1) - A(r2), rms error of B in the sleeve.
set -eu

here=$(cd "$(dirname "$0")" && pwd)
. "$here/common.sh"
bench_setup "${1:-build-bench}" NonlinearSolveBench

# Spacing factors of ours and uniform sizes of FreeFEM's meshes for about 10k,
# 100k and 1M nodes (disk of radius 5 cm).  VELLUMET_BENCH_FACTORS and
# VELLUMET_BENCH_SIZES replace them.
factors=${VELLUMET_BENCH_FACTORS:-"0.78 0.25 0.078"}
sizes=${VELLUMET_BENCH_SIZES:-"9.5e-4 3e-4 9.5e-5"}

printf '%-9s %9s %9s %9s %7s %11s %11s\n' tool nodes seconds 'peak MB' passes dAerr brms

for f in $factors; do
    d=$work/ours-$f
    "$build/bin/vmakeexamples" "$d" "$f" sleevecubic > /dev/null
    (cd "$d" && timed "$d/solve.log" "$build/bin/vellumet" -solve sleevecubic.pbm)
    set -- $("$build/bin/NonlinearSolveBench" "$d/sleevecubic.pbm")
    printf '%-9s %9s %9s %9d %7s %11s %11s\n' vellumet "$2" "$(field 1 "$d/solve.log")" \
        $(( $(field 2 "$d/solve.log") / 1024 )) "$4" "$8" "${10}"
    rm -rf "$d"
done

if command -v FreeFem++ > /dev/null; then
    for h in $sizes; do
        d=$work/ff-$h
        mkdir -p "$d"
        (cd "$d" && timed "$d/solve.log" FreeFem++ -nw -v 0 "$here/peers/sleeve.edp" "$h")
        set -- $(grep '^RESULT' "$d/solve.log")
        printf '%-9s %9s %9s %9d %7s %11s %11s   (mesh %.2f s, solve %.2f s)\n' freefem "$3" \
            "$(field 1 "$d/solve.log")" $(( $(field 2 "$d/solve.log") / 1024 )) "$9" "${11}" "${13}" "$5" "$7"
        rm -rf "$d"
    done
else
    echo "FreeFem++ is not installed: no FreeFEM rows"
fi
