#!/bin/sh
# The linear scalar solver against GetDP and FreeFEM on the plane coaxial
# capacitor (radii 1 cm and 4 cm, 100 V across, first-order triangles) at
# about 10k, 100k and 1M nodes, and ours at about 2.1M nodes too (the most
# this model reaches: its mesh is cut into blocks of a few hundred nodes, and
# a model file holds at most 16384 edges).
#
# Ours: the example built by vmakeexamples at a spacing factor (our mesher,
# graded towards the inner conductor), solved by `vellumet -solve` (the solve
# and the derivative stage; meshing not timed) twice: on one worker
# (VELLUMET_THREADS=1, row "vellumet/1") and on all the machine's hardware
# threads (row "vellumet/N"); the error column comes from ScalarSolveBench,
# which solves the same file again and compares the nodal potentials with
# 100 ln(b/r)/ln(b/a), and also prints the item pools' memory after the solve
# (slabs held against the bytes of the elements in use), shown after the row.
# GetDP: a Gmsh mesh of uniform size h (meshing not timed), `getdp -solve`;
# the error from a post-operation printing u - exact at the element nodes.
# FreeFEM: buildmesh with border points of spacing h and a P1 solve with its
# default sparse solver; the wall time includes its mesh generation, the
# solve time printed by the script itself is given too.
#
#   cmake -S . -B build-bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DVELLUMET_BENCH=ON -DVELLUMET_UI=OFF
#   cmake --build build-bench --target vellumet vmakeexamples ScalarSolveBench
#   bench/scalar_vs_peers.sh build-bench   # needs getdp, gmsh, FreeFem++, /usr/bin/time (peers optional)
#
# One row per run: tool, nodes, wall seconds, peak memory (MB), largest and
# root-mean-square nodal error (volts).
set -eu

here=$(cd "$(dirname "$0")" && pwd)
. "$here/common.sh"
bench_setup "${1:-build-bench}" ScalarSolveBench

# Spacing factors of our example and uniform sizes of the peers' meshes for
# about 10k, 100k and 1M nodes (area 4.71e-3 m^2); ours also at about 2.1M.
# VELLUMET_BENCH_FACTORS replaces our factors (one run of a single size).
factors=${VELLUMET_BENCH_FACTORS:-"0.53 0.168 0.053 0.037"}
sizes="7.4e-4 2.33e-4 7.4e-5"

printf '%-9s %9s %9s %9s %11s %11s\n' tool nodes seconds 'peak MB' maxerr rmserr

for f in $factors; do
    d=$work/ours-$f
    "$build/bin/vmakeexamples" "$d" "$f" > /dev/null
    (cd "$d" && export VELLUMET_THREADS=1 && timed "$d/solve1.log" "$build/bin/vellumet" -solve coax.pbm)
    (cd "$d" && unset VELLUMET_THREADS && timed "$d/solveN.log" "$build/bin/vellumet" -solve coax.pbm)
    set -- $("$build/bin/ScalarSolveBench" "$d/coax.pbm")
    printf '%-9s %9s %9s %9d %11s %11s\n' vellumet/1 "$2" "$(field 1 "$d/solve1.log")" \
        $(( $(field 2 "$d/solve1.log") / 1024 )) "$6" "$8"
    printf '%-9s %9s %9s %9d %11s %11s   (pools %s MB for %s MB of elements)\n' vellumet/N "$2" \
        "$(field 1 "$d/solveN.log")" $(( $(field 2 "$d/solveN.log") / 1024 )) "$6" "$8" "${10}" "${12}"
    rm -rf "$d"
done

if command -v getdp > /dev/null && command -v gmsh > /dev/null; then
    for h in $sizes; do
        d=$work/getdp-$h
        mkdir -p "$d"
        cp "$here/peers/coax.geo" "$here/peers/coax.pro" "$d/"
        (cd "$d" && gmsh -2 -setnumber h "$h" coax.geo -o coax.msh -format msh22 > gmsh.log 2>&1)
        (cd "$d" && timed "$d/solve.log" getdp coax.pro -msh coax.msh -solve R -v 1)
        (cd "$d" && getdp coax.pro -msh coax.msh -res coax.res -pos Po -v 1 > /dev/null 2>&1)
        nodes=$(awk '/^\$Nodes/ { getline; print; exit }' "$d/coax.msh")
        errs=$(awk '{ for (i = NF - 2; i <= NF; ++i) { e = $i < 0 ? -$i : $i; if (e > m) m = e; s += $i * $i; n++ } }
                    END { printf "%.6g %.6g", m, sqrt(s / n) }' "$d/err.txt")
        printf '%-9s %9s %9s %9d %11s %11s\n' getdp "$nodes" "$(field 1 "$d/solve.log")" \
            $(( $(field 2 "$d/solve.log") / 1024 )) $errs
        rm -rf "$d"
    done
else
    echo "getdp or gmsh is not installed: no GetDP rows"
fi

if command -v FreeFem++ > /dev/null; then
    for h in $sizes; do
        d=$work/ff-$h
        mkdir -p "$d"
        (cd "$d" && timed "$d/solve.log" FreeFem++ -nw -v 0 "$here/peers/coax.edp" "$h")
        set -- $(grep '^RESULT' "$d/solve.log")
        printf '%-9s %9s %9s %9d %11s %11s   (mesh %.2f s, solve %.2f s)\n' freefem "$3" "$(field 1 "$d/solve.log")" \
            $(( $(field 2 "$d/solve.log") / 1024 )) "$9" "${11}" "$5" "$7"
        rm -rf "$d"
    done
else
    echo "FreeFem++ is not installed: no FreeFEM rows"
fi
