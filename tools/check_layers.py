#!/usr/bin/env python3
"""The include graph of the door's own sources, checked against its layers.

Each directory may include its own headers and those of the layers below it:
door -> browse, ansi -> comm, radb -> platform. Prints every include that
points up or sideways and exits 1 when there is one; with --graph, prints
the graph (directory -> directories it includes) as well. CMake's
libraries are checked the same way. Within the layers, no two files may
include each other, however indirectly: a file's header and its source are
one unit (comm/lean.h and comm/lean.cpp), and every circle of includes
between units is printed. An include in quotes must name its directory
("comm/lean.h"), so that none of them escapes the graph.
"""
import os
import re
import sys

BELOW = {
    "platform": set(),
    "comm": {"platform"},
    "radb": {"platform"},
    "ansi": {"comm", "platform"},
    "browse": {"comm", "radb", "platform"},
    "door": {"browse", "ansi", "comm", "radb", "platform"},
}
LINK = re.compile(r"target_link_libraries\(qrix_([a-z]+)\s+PUBLIC([^)]*)\)")
INCLUDE = re.compile(r'^\s*#\s*include\s+"([a-z_]+)/[^"]+"', re.M)
UNIT_INCLUDE = re.compile(r'^\s*#\s*include\s+"(([a-z_]+)/[^"]+)\.h"', re.M)
BARE_INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"/]+)"', re.M)


def circles(units):
    """Every circle in the unit graph (unit -> units it includes), each once."""
    found, state, path = [], {}, []

    def visit(u):
        state[u] = 1
        path.append(u)
        for v in sorted(units.get(u, ())):
            if state.get(v) == 1:
                found.append(path[path.index(v):] + [v])
            elif v not in state:
                visit(v)
        path.pop()
        state[u] = 2

    for u in sorted(units):
        if u not in state:
            visit(u)
    return found


def main(argv):
    root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    show = "--graph" in argv
    bad = []
    graph = {d: set() for d in BELOW}
    units = {}
    for d in BELOW:
        for name in sorted(os.listdir(os.path.join(root, d))):
            if not name.endswith((".h", ".cpp")):
                continue
            path = os.path.join(d, name)
            with open(os.path.join(root, path), encoding="utf-8") as f:
                text = f.read()
            unit = os.path.splitext(path)[0]
            for m in BARE_INCLUDE.finditer(text):
                line = text.count("\n", 0, m.start()) + 1
                bad.append(f'{path}:{line}: "{m.group(1)}" is included without its directory')
            for m in UNIT_INCLUDE.finditer(text):
                if m.group(2) in BELOW and m.group(1) != unit:
                    units.setdefault(unit, set()).add(m.group(1))
            for m in INCLUDE.finditer(text):
                target = m.group(1)
                if target == d:
                    continue
                graph[d].add(target)
                if target not in BELOW[d]:
                    line = text.count("\n", 0, m.start()) + 1
                    bad.append(f"{path}:{line}: {d}/ includes {target}/, which is not below it")
    # The libraries link the same way (qrix_term is part of the platform).
    with open(os.path.join(root, "CMakeLists.txt"), encoding="utf-8") as f:
        cmake = f.read()
    for m in LINK.finditer(cmake):
        lib = "platform" if m.group(1) == "term" else m.group(1)
        for dep in re.findall(r"\bqrix_([a-z]+)", m.group(2)):
            dep = "platform" if dep == "term" else dep
            if lib in BELOW and dep != lib and dep not in BELOW[lib]:
                bad.append(f"CMakeLists.txt: qrix_{m.group(1)} links qrix_{dep}, which is not below it")
    for c in circles(units):
        bad.append("include circle: " + " -> ".join(c))
    if show:
        for d in BELOW:
            print(f"{d} -> {', '.join(sorted(graph[d])) or '(nothing)'}")
    for b in bad:
        print(b)
    if not bad and not show:
        print("include graph: every arrow points down, no circle between files")
    return 1 if bad else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
