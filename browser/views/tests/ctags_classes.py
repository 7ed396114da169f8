#!/usr/bin/env python3
"""The classes of a C++ header as ctags sees them, for the class list's tests.

    ctags_classes.py HEADER

Prints one line "class NAME" for every class and struct `ctags -x --c++-kinds=+p` lists, then for
each of them "tree NAME anc=A,B desc=C,D": its ancestors and descendants inside the header, worked
out from the `inherits` fields of ctags' tag file (names sorted, empty lists as "-")."""
import subprocess
import sys


def main():
    header = sys.argv[1]
    listing = subprocess.run(["ctags", "-x", "--c++-kinds=+p", "--language-force=C++", header],
                             capture_output=True, text=True, check=True).stdout
    classes = sorted({line.split()[0] for line in listing.splitlines()
                      if len(line.split()) > 1 and line.split()[1] in ("class", "struct")})
    tags = subprocess.run(["ctags", "-f", "-", "--fields=+i", "--language-force=C++", header],
                          capture_output=True, text=True, check=True).stdout
    bases = {name: [] for name in classes}
    for line in tags.splitlines():
        fields = line.split("\t")
        if fields[0] not in bases:
            continue
        for f in fields[3:]:
            if f.startswith("inherits:"):
                bases[fields[0]] = [b for b in f[len("inherits:"):].split(",") if b in bases]

    def ancestors(name, seen):
        for b in bases[name]:
            if b not in seen:
                seen.add(b)
                ancestors(b, seen)
        return seen

    for name in classes:
        print("class", name)
    for name in classes:
        anc = ancestors(name, set())
        desc = [other for other in classes if name in ancestors(other, set())]
        print("tree %s anc=%s desc=%s" % (name, ",".join(sorted(anc)) or "-", ",".join(sorted(desc)) or "-"))


main()
