#!/bin/sh
# The field picture of the plane coaxial capacitor (about 1M nodes) against
# FreeFEM's plot: colour bands, mesh, field lines and vectors.
#
# Ours: the example built by vmakeexamples at spacing factor 0.053 (about
# 1.04M nodes), solved by `vellumet -solve`, opened and drawn once by
# FieldPictureBench into a 1600 x 1200 image (QPainter when the user
# interface is built); the drawing alone is timed.  Smaller factors first
# show whether the time grows linearly with the triangles.
# FreeFEM: the same geometry meshed uniformly (h = 7.4e-5 m, about 950k
# nodes), solved, then one `plot(Th, u, [ex, ey], fill=1, nbiso=20,
# ps=...)`; the plot alone is timed by the script's clock().  Gmsh is not
# installed here, so there is no Gmsh row.
#
#   cmake -S . -B build-bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DVELLUMET_BENCH=ON
#   cmake --build build-bench --target vellumet vmakeexamples FieldPictureBench
#   bench/picture_vs_peers.sh build-bench
#
# One row per run: tool, nodes, triangles, seconds of drawing.
set -eu

build=${1:-build-bench}
here=$(cd "$(dirname "$0")" && pwd)
for tool in vellumet vmakeexamples FieldPictureBench; do
    [ -x "$build/bin/$tool" ] || { echo "picture_vs_peers: $build/bin/$tool is missing" >&2; exit 2; }
done
build=$(cd "$build" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
factors=${VELLUMET_BENCH_FACTORS:-0.53 0.168 0.053}

printf '%-9s %9s %10s %9s\n' tool nodes triangles seconds
for f in $factors; do
    d=$work/ours-$f
    "$build/bin/vmakeexamples" "$d" "$f" > /dev/null
    (cd "$d" && "$build/bin/vellumet" -solve coax.pbm > solve.log 2>&1)
    set -- $("$build/bin/FieldPictureBench" "$d/coax.pbm" 15 "$work/coax-$f.png")
    printf '%-9s %9s %10s %9s\n' vellumet "$2" "$4" "$6"
    rm -rf "$d"
done

if command -v FreeFem++ > /dev/null; then
    for h in ${VELLUMET_BENCH_SIZES:-7.4e-4 2.33e-4 7.4e-5}; do
        d=$work/ff-$h
        mkdir -p "$d"
        cp "$here/peers/coax_plot.edp" "$d/"
        (cd "$d" && FreeFem++ -nw coax_plot.edp "$h" > ff.log 2>&1)
        set -- $(sed -n 's/^RESULT //p' "$d/ff.log")
        printf '%-9s %9s %10s %9s\n' freefem "$2" "$4" "$6"
        rm -rf "$d"
    done
else
    echo "FreeFem++ is not installed: no FreeFEM rows"
fi
