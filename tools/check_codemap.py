#!/usr/bin/env python3
"""CODEMAP.md against the tree: every source file of the door and its tools
has its line there (a header and its source may share one, written
`dir/name.h/.cpp`), and every file a line names exists. Prints what is
missing or stale and exits 1 when there is any.
"""
import os
import re
import sys

DIRS = ["door", "browse", "comm", "ansi", "radb", "platform", "tools"]
EXTS = (".h", ".cpp", ".py")
NAMED = re.compile(r"`([a-z_]+/[A-Za-z0-9_./-]+)`")


def named_files(text):
    """The files CODEMAP's backticked paths name; `a/b.h/.cpp` names both."""
    out = set()
    for m in NAMED.finditer(text):
        p = m.group(1)
        if p.endswith("/"):
            continue
        if p.endswith(".h/.cpp"):
            stem = p[: -len(".h/.cpp")]
            out.update({stem + ".h", stem + ".cpp"})
        else:
            out.add(p)
    return out


def main():
    root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    with open(os.path.join(root, "CODEMAP.md"), encoding="utf-8") as f:
        named = named_files(f.read())
    bad = []
    for d in DIRS:
        for name in sorted(os.listdir(os.path.join(root, d))):
            path = f"{d}/{name}"
            if name.endswith(EXTS) and path not in named:
                bad.append(f"{path}: no line in CODEMAP.md")
    for p in sorted(named):
        if p.split("/")[0] in DIRS and p.endswith(EXTS) and not os.path.exists(os.path.join(root, p)):
            bad.append(f"CODEMAP.md names {p}, which is not there")
    for b in bad:
        print(b)
    if not bad:
        print("CODEMAP.md: every file has its line")
    return 1 if bad else 0


if __name__ == "__main__":
    sys.exit(main())
