#!/bin/sh
# Joule heating of a coaxial resistor against FreeFEM at about 10k, 100k and
# 1M nodes: radii 1 cm and 4 cm, sigma = 1e4 S/m, 1 V between the circles,
# then heat conduction (k = 50 W/K m, both circles at 300 K) with the Joule
# heat as source.  Closed form: with u = ln(r/a), L = ln(b/a),
# T = T0 + sigma V^2 u (L - u)/(2 k L^2), peak T0 + sigma V^2/(8 k) = 325 K.
#
# Ours: the pair coaxflow/coaxheat built by vmakeexamples at a spacing factor
# (our mesher, the spacings of the coax example), solved by one
# `vellumet -solve coaxflow.pbm coaxheat.pbm` (current flow: solver and
# derivatives; heat: import stage, solver and derivatives; meshing not
# timed).  The error columns and the import stage's own time come from
# import_heat_bench, which runs the heat half again.
# FreeFEM: buildmesh with border points of spacing h and both solves in one
# script (import_coaxheat.edp) with its default sparse solver; its wall time
# includes its mesh generation.
#
#   cmake -S . -B build-bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DVELLUMET_BENCH=ON -DVELLUMET_UI=OFF
#   cmake --build build-bench --target vellumet vmakeexamples import_heat_bench
#   bench/import_vs_peers.sh build-bench   # needs /usr/bin/time; FreeFem++ is optional
#
# One row per run: tool, nodes, wall seconds, peak memory (MB), error of the
# peak temperature (K), largest nodal error (K).
set -eu

here=$(cd "$(dirname "$0")" && pwd)
. "$here/common.sh"
bench_setup "${1:-build-bench}" import_heat_bench

factors=${VELLUMET_BENCH_FACTORS:-"0.53 0.168 0.053"}
sizes=${VELLUMET_BENCH_SIZES:-"7.4e-4 2.33e-4 7.4e-5"}

printf '%-9s %9s %9s %9s %11s %11s\n' tool nodes seconds 'peak MB' peakerr maxerr

for f in $factors; do
    d=$work/ours-$f
    "$build/bin/vmakeexamples" "$d" "$f" coaxflow > /dev/null
    "$build/bin/vmakeexamples" "$d" "$f" coaxheat > /dev/null
    (cd "$d" && timed "$d/solve.log" "$build/bin/vellumet" -solve coaxflow.pbm coaxheat.pbm)
    set -- $("$build/bin/import_heat_bench" "$d/coaxheat.pbm")
    printf '%-9s %9s %9s %9d %11s %11s   (import stage %s s, heat solve %s s)\n' vellumet "$2" \
        "$(field 1 "$d/solve.log")" $(( $(field 2 "$d/solve.log") / 1024 )) "${12}" "${14}" "$4" "$6"
    rm -rf "$d"
done

if command -v FreeFem++ > /dev/null; then
    for h in $sizes; do
        d=$work/ff-$h
        mkdir -p "$d"
        (cd "$d" && timed "$d/solve.log" FreeFem++ -nw -v 0 "$here/import_coaxheat.edp" "$h")
        set -- $(grep '^RESULT' "$d/solve.log")
        printf '%-9s %9s %9s %9d %11s %11s   (mesh %.2f s, solve %.2f s)\n' freefem "$3" "$(field 1 "$d/solve.log")" \
            $(( $(field 2 "$d/solve.log") / 1024 )) "$9" "${11}" "$5" "$7"
        rm -rf "$d"
    done
else
    echo "FreeFem++ is not installed: no FreeFEM rows"
fi
