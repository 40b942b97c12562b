#!/usr/bin/env python3
"""msh_quality.py FILE.msh: triangle count, smallest angle and mean smallest
angle (degrees) of the 3-node triangles in a Gmsh mesh file of format 2
(ASCII), printed as 'triangles N', 'min angle A', 'mean min angle M' --
the figures vmesh prints for the program's own meshes."""
import math
import sys


def main(path):
    nodes = {}
    triangles = []
    with open(path) as f:
        section = None
        for line in f:
            line = line.strip()
            if line.startswith('$'):
                section = None if line.startswith('$End') else line
                count = None
                continue
            if section == '$Nodes':
                if count is None:
                    count = int(line)
                    continue
                i, x, y, _ = line.split()
                nodes[int(i)] = (float(x), float(y))
            elif section == '$Elements':
                if count is None:
                    count = int(line)
                    continue
                fields = line.split()
                if fields[1] == '2':
                    ntags = int(fields[2])
                    triangles.append([int(v) for v in fields[3 + ntags:6 + ntags]])
    worst = 180.0
    total = 0.0
    for t in triangles:
        p = [nodes[v] for v in t]
        angles = []
        for k in range(3):
            a, b, c = p[k], p[(k + 1) % 3], p[(k + 2) % 3]
            ux, uy = b[0] - a[0], b[1] - a[1]
            vx, vy = c[0] - a[0], c[1] - a[1]
            angles.append(math.degrees(math.atan2(abs(ux * vy - uy * vx), ux * vx + uy * vy)))
        m = min(angles)
        worst = min(worst, m)
        total += m
    n = len(triangles)
    print('triangles %d' % n)
    print('min angle %.2f' % (worst if n else 0.0))
    print('mean min angle %.2f' % (total / n if n else 0.0))


if __name__ == '__main__':
    if len(sys.argv) != 2:
        sys.stderr.write('usage: msh_quality.py FILE.msh\n')
        sys.exit(2)
    main(sys.argv[1])
