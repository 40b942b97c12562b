#!/usr/bin/env python3
"""Checks that Vellumet's libraries form a one-way stack.

Two checks, both read from what CMake itself says about the build:

  1. The link graph (CMake's --graphviz output) has no cycle.
  2. Every quoted #include of a project header in a library's files names a
     header of the same library or of a library it links, directly or through
     others.  A header of a library further up would need a link back up,
     which is the cycle of check 1 in hiding: the executables link every
     library, so the build alone would not notice it.
  3. No engine library (one declared without UI) links Qt, directly or
     through others.

Usage:
  check_layers.py GRAPH_DIR
      GRAPH_DIR holds links.dot (cmake --graphviz=GRAPH_DIR/links.dot) and
      libraries.txt (written by the configure step into BUILD/layers/).
  check_layers.py --configure SOURCE_DIR WORK_DIR [cmake options...]
      configures SOURCE_DIR afresh in WORK_DIR (no tests, nothing built) with
      --graphviz, then checks what that configure wrote.

Exit status 0 when both checks pass, 1 when one fails (each fault printed),
2 when the input cannot be read.
"""

import os
import re
import subprocess
import sys

NODE = re.compile(r'^\s*"(node\d+)"\s*\[\s*label\s*=\s*"([^"]*)"')
EDGE = re.compile(r'^\s*"(node\d+)"\s*->\s*"(node\d+)"')
INCLUDE = re.compile(r'^\s*#\s*include\s*"([^"]+)"')


def read_graph(path):
    names = {}
    edges = []
    with open(path, encoding="utf-8") as f:
        for line in f:
            m = EDGE.match(line)
            if m:
                edges.append((m.group(1), m.group(2)))
                continue
            m = NODE.match(line)
            if m:
                names[m.group(1)] = m.group(2)
    graph = {name: set() for name in names.values()}
    for a, b in edges:
        if a in names and b in names:
            graph[names[a]].add(names[b])
    return graph


def read_libraries(path):
    """{target: files} and the set of engine targets, from lines
    "target:engine=file|file|..." (or ":ui")."""
    libraries = {}
    engine = set()
    with open(path, encoding="utf-8") as f:
        for line in f:
            line = line.strip()
            if not line or "=" not in line:
                continue
            name, files = line.split("=", 1)
            target, _, kind = name.partition(":")
            libraries[target] = [p for p in files.split("|") if p]
            if kind == "engine":
                engine.add(target)
    return libraries, engine


def cycles(graph):
    """The strongly connected components with more than one member, and
    the targets that link themselves (Tarjan's algorithm, iterative)."""
    index = {}
    low = {}
    on_stack = set()
    stack = []
    found = []
    counter = 0
    for root in sorted(graph):
        if root in index:
            continue
        work = [(root, iter(sorted(graph[root])))]
        index[root] = low[root] = counter
        counter += 1
        stack.append(root)
        on_stack.add(root)
        while work:
            node, children = work[-1]
            advanced = False
            for child in children:
                if child not in index:
                    index[child] = low[child] = counter
                    counter += 1
                    stack.append(child)
                    on_stack.add(child)
                    work.append((child, iter(sorted(graph.get(child, ())))))
                    advanced = True
                    break
                if child in on_stack:
                    low[node] = min(low[node], index[child])
            if advanced:
                continue
            work.pop()
            if work:
                parent = work[-1][0]
                low[parent] = min(low[parent], low[node])
            if low[node] == index[node]:
                component = []
                while True:
                    member = stack.pop()
                    on_stack.discard(member)
                    component.append(member)
                    if member == node:
                        break
                if len(component) > 1 or node in graph.get(node, ()):
                    found.append(sorted(component))
    return found


def reachable(graph, start):
    seen = set()
    todo = [start]
    while todo:
        node = todo.pop()
        for child in graph.get(node, ()):
            if child not in seen:
                seen.add(child)
                todo.append(child)
    return seen


def include_faults(graph, libraries, source_dir):
    owner = {}
    for target, files in libraries.items():
        for path in files:
            owner[os.path.realpath(path)] = target
    faults = []
    for target, files in sorted(libraries.items()):
        below = reachable(graph, target)
        for path in files:
            try:
                with open(path, encoding="utf-8", errors="replace") as f:
                    lines = f.readlines()
            except OSError:
                continue
            for number, line in enumerate(lines, 1):
                m = INCLUDE.match(line)
                if not m:
                    continue
                header = os.path.realpath(os.path.join(source_dir, m.group(1)))
                other = owner.get(header)
                if other is None or other == target or other in below:
                    continue
                rel = os.path.relpath(path, source_dir)
                faults.append(f"{rel}:{number}: {target} includes {m.group(1)} of {other}, "
                              f"which {target} does not link")
    return faults


def qt_faults(graph, engine):
    faults = []
    for target in sorted(engine):
        qt = sorted(node for node in reachable(graph, target) if node.startswith("Qt"))
        if qt:
            faults.append(f"engine library {target} links {', '.join(qt)}")
    return faults


def check(graph_dir, source_dir):
    dot = os.path.join(graph_dir, "links.dot")
    listing = os.path.join(graph_dir, "libraries.txt")
    try:
        graph = read_graph(dot)
        libraries, engine = read_libraries(listing)
    except OSError as e:
        print(f"check_layers: {e}", file=sys.stderr)
        return 2
    if not libraries:
        print(f"check_layers: no libraries listed in {listing}", file=sys.stderr)
        return 2
    status = 0
    for component in cycles(graph):
        print("library cycle: " + " <-> ".join(component))
        status = 1
    for fault in include_faults(graph, libraries, source_dir) + qt_faults(graph, engine):
        print(fault)
        status = 1
    if status == 0:
        print(f"check_layers: {len(libraries)} libraries link one way")
    return status


def main(argv):
    if len(argv) >= 3 and argv[0] == "--configure":
        source_dir, work_dir = os.path.abspath(argv[1]), os.path.abspath(argv[2])
        graph_dir = os.path.join(work_dir, "layers")
        os.makedirs(graph_dir, exist_ok=True)
        # One picture of the whole graph; no file per target.
        with open(os.path.join(work_dir, "CMakeGraphVizOptions.cmake"), "w", encoding="utf-8") as f:
            f.write("set(GRAPHVIZ_GENERATE_PER_TARGET FALSE)\nset(GRAPHVIZ_GENERATE_DEPENDERS FALSE)\n")
        command = [os.environ.get("CMAKE_COMMAND", "cmake"), "-S", source_dir, "-B", work_dir, "-DVELLUMET_TESTS=OFF",
                   "-DVELLUMET_BENCH=OFF", f"--graphviz={os.path.join(graph_dir, 'links.dot')}"]
        command += argv[3:]
        result = subprocess.run(command, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True)
        if result.returncode != 0:
            print(result.stderr, file=sys.stderr)
            return 2
        return check(graph_dir, source_dir)
    if len(argv) == 1:
        source_dir = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
        return check(os.path.abspath(argv[0]), source_dir)
    print(__doc__, file=sys.stderr)
    return 2


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
