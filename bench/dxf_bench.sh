#!/bin/sh
# DXF import timings (vdxf, one run each): generated drawings of
#   lines-N   N/2 LINE and N/2 ARC entities, small separate squares with
#             rounded sides on a lattice (the kernel adds every one);
#   skip-N    N entities of a kind that is not read (TEXT): the reader alone;
#   insert    one block (a square) inserted 10,000 times after 5,000 unused
#             block definitions;
#   expanded  the same 10,000 squares written out as entities.
# Prints per case: entities, seconds, peak memory (/usr/bin/time), and the
# vertices and edges of the model.
#
#   cmake -S . -B build-rel -G Ninja -DCMAKE_BUILD_TYPE=Release
#   cmake --build build-rel --target vdxf
#   bench/dxf_bench.sh build-rel
set -eu
build=${1:-build-rel}
vdxf=$build/bin/vdxf
[ -x "$vdxf" ] || { echo "dxf_bench: $vdxf is missing" >&2; exit 2; }
[ -x /usr/bin/time ] || { echo "dxf_bench: /usr/bin/time is missing" >&2; exit 2; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

python3 - "$work" <<'PY'
import sys
out = sys.argv[1]
def header(f, w, h):
    f.write("0\nSECTION\n2\nHEADER\n9\n$EXTMIN\n10\n0\n20\n0\n9\n$EXTMAX\n10\n%g\n20\n%g\n0\nENDSEC\n" % (w, h))
def square(f, x, y, s=0.5):
    # two straight sides and two half-circle-free arcs (quarter bulges)
    f.write("0\nLINE\n8\n0\n10\n%g\n20\n%g\n11\n%g\n21\n%g\n" % (x, y, x + s, y))
    f.write("0\nARC\n8\n0\n10\n%g\n20\n%g\n40\n%g\n50\n0\n51\n90\n" % (x, y, s))
def lines(n):
    side = int((n / 2) ** 0.5) + 1
    with open("%s/lines-%d.dxf" % (out, n), "w") as f:
        header(f, side, side)
        f.write("0\nSECTION\n2\nENTITIES\n")
        k = 0
        for i in range(side):
            for j in range(side):
                if k >= n // 2:
                    break
                square(f, i, j)
                k += 1
        f.write("0\nENDSEC\n0\nEOF\n")
def skip(n):
    with open("%s/skip-%d.dxf" % (out, n), "w") as f:
        header(f, 100, 100)
        f.write("0\nSECTION\n2\nENTITIES\n")
        for i in range(n):
            f.write("0\nTEXT\n8\n0\n10\n%d\n20\n%d\n40\n1\n1\nlabel %d\n" % (i % 100, i // 100, i))
        f.write("0\nENDSEC\n0\nEOF\n")
def insert_and_expanded(n=10000, unused=5000):
    side = int(n ** 0.5) + 1
    with open("%s/insert.dxf" % out, "w") as f:
        header(f, side, side)
        f.write("0\nSECTION\n2\nBLOCKS\n")
        for b in range(unused):
            f.write("0\nBLOCK\n2\nUNUSED%d\n70\n0\n10\n0\n20\n0\n0\nPOINT\n10\n0\n20\n0\n0\nENDBLK\n" % b)
        f.write("0\nBLOCK\n2\nSQ\n70\n0\n10\n0\n20\n0\n")
        square(f, 0, 0)
        f.write("0\nENDBLK\n0\nENDSEC\n0\nSECTION\n2\nENTITIES\n")
        for k in range(n):
            f.write("0\nINSERT\n2\nSQ\n10\n%d\n20\n%d\n" % (k % side, k // side))
        f.write("0\nENDSEC\n0\nEOF\n")
    with open("%s/expanded.dxf" % out, "w") as f:
        header(f, side, side)
        f.write("0\nSECTION\n2\nENTITIES\n")
        for k in range(n):
            square(f, k % side, k // side)
        f.write("0\nENDSEC\n0\nEOF\n")
lines(2000)
lines(10000)
skip(10000)
skip(100000)
skip(1000000)
insert_and_expanded()
PY

printf '%-14s %10s %9s %9s %9s %8s\n' case bytes seconds peak_MB vertices edges
for name in lines-2000 lines-10000 skip-10000 skip-100000 skip-1000000 insert expanded; do
    in=$work/$name.dxf
    /usr/bin/time -f '%e %M' -o "$work/time" "$vdxf" "$in" "$work/$name.mod" > "$work/out" 2>&1 || true
    read -r secs kb <<EOT
$(tail -n 1 "$work/time")
EOT
    v=$(grep '^vertices:' "$work/out" | awk '{print $2}')
    e=$(grep '^edges:' "$work/out" | awk '{print $2}')
    printf '%-14s %10s %9s %9s %9s %8s\n' "$name" "$(wc -c < "$in")" "$secs" "$((kb / 1024))" "${v:-?}" "${e:-?}"
done
