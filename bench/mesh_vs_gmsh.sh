#!/bin/sh
# The mesher against Gmsh on the same geometries: the coaxial annulus between
# radii 1 and 4 and a 20 x 10 plate with 50 round holes, each at mesh sizes
# that give about 10k, 100k and 1M triangles.  Our side is vmesh (spacing,
# splitting, advancing front and smoothing; the time vmesh reports covers
# exactly those); Gmsh's is `gmsh -2` with the Delaunay and the
# Frontal-Delaunay algorithms on one thread (its 1D and 2D meshing times from
# its log).  Peak memory is the whole process's (/usr/bin/time).
#
#   cmake -S . -B build-bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DVELLUMET_BENCH=ON
#   cmake --build build-bench --target vmesh MeshBenchModels
#   bench/mesh_vs_gmsh.sh build-bench            # needs gmsh, python3, /usr/bin/time
#
# Prints one table row per run: case, mesher, triangles, seconds,
# triangles per second, smallest angle, mean smallest angle, peak memory.
set -eu

build=${1:-build-bench}
here=$(cd "$(dirname "$0")" && pwd)
vmesh=$build/bin/vmesh
models=$build/bin/MeshBenchModels
for tool in "$vmesh" "$models"; do
    [ -x "$tool" ] || { echo "mesh_vs_gmsh: $tool is missing (build vmesh and MeshBenchModels)" >&2; exit 2; }
done
command -v gmsh > /dev/null || { echo "mesh_vs_gmsh: gmsh is not installed" >&2; exit 2; }
[ -x /usr/bin/time ] || { echo "mesh_vs_gmsh: /usr/bin/time is missing" >&2; exit 2; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# Mesh sizes: equilateral triangles of side h cover 0.433 h^2 each; the
# annulus has area 47.1, the plate 174.9.
annulus_sizes="0.1043 0.033 0.01043"
plate_sizes="0.201 0.0636 0.0201"
"$models" "$work" $annulus_sizes $plate_sizes

value() { sed -n "s/^$1[: ]*\([0-9.]*\).*/\1/p" "$2" | head -n 1; }

printf '%-16s %-16s %9s %8s %10s %7s %7s %8s\n' case mesher triangles seconds 'tri/s' min mean 'peak MB'
run() {   # case size
    name=$1-$2
    /usr/bin/time -f %M -o "$work/mem" "$vmesh" -l "$work/$name.mod" "$work/$name-out.mod" > "$work/out" 2> "$work/err" ||
        { echo "mesh_vs_gmsh: vmesh failed on $name:" >&2; cat "$work/err" >&2; exit 1; }
    tri=$(value triangles "$work/out")
    sec=$(value time "$work/out")
    printf '%-16s %-16s %9s %8s %10.0f %7s %7s %8.1f\n' "$name" vmesh "$tri" "$sec" \
        "$(echo "$tri / $sec" | bc -l)" "$(value 'min angle' "$work/out")" \
        "$(value 'mean min angle' "$work/out")" "$(echo "$(cat "$work/mem") / 1024" | bc -l)"
    for algo in del2d front2d; do
        /usr/bin/time -f %M -o "$work/mem" gmsh -2 -nt 1 -algo $algo -format msh2 -o "$work/$name.msh" \
            "$work/$name.geo" > "$work/log" 2>&1 || { echo "mesh_vs_gmsh: gmsh failed on $name" >&2; exit 1; }
        sec=$(sed -n 's/.*Done meshing [12]D (Wall \([0-9.e+-]*\)s.*/\1/p' "$work/log" |
              awk '{ s += $1 } END { printf "%.3f", s }')
        python3 "$here/msh_quality.py" "$work/$name.msh" > "$work/q"
        tri=$(value triangles "$work/q")
        printf '%-16s %-16s %9s %8s %10.0f %7s %7s %8.1f\n' "$name" "gmsh $algo" "$tri" "$sec" \
            "$(echo "$tri / $sec" | bc -l)" "$(value 'min angle' "$work/q")" "$(value 'mean min angle' "$work/q")" \
            "$(echo "$(cat "$work/mem") / 1024" | bc -l)"
    done
}
for h in $annulus_sizes; do run annulus "$h"; done
for h in $plate_sizes; do run plate "$h"; done
