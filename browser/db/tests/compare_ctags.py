#!/usr/bin/env python3
"""Parses headers with brtool and with ctags and checks that both find the same classes, the
same bases of each class and the same members (by name) of each class and of the file level.
Usage: compare_ctags.py BRTOOL HEADER..."""
import re
import subprocess
import sys


def brtool_view(brtool, path):
    out = subprocess.run([brtool, "parse", path], capture_output=True, text=True, check=True).stdout
    classes, bases, members = set(), {}, set()
    current = None
    for line in out.splitlines():
        m = re.match(r"class (\S+) ", line)
        if m:
            current = m.group(1)
            if current != "::":
                classes.add(current)
                bases[current] = []
            continue
        m = re.match(r"  base (\S+) ", line)
        if m:
            bases[current].append(m.group(1))
            continue
        m = re.match(r'  member ".*" name "([^"]*)" kind (\d+)', line)
        if m:
            members.add((current, m.group(1)))
    return classes, bases, members


def ctags_view(path):
    out = subprocess.run(["ctags", "-x", "--c++-kinds=+pmx", "--language-force=c++", "--fields=+i",
                          "--_xformat=%K\t%N\t%s\t%{inherits}", path],
                         capture_output=True, text=True, check=True).stdout
    classes, bases, members = set(), {}, set()
    for line in out.splitlines():
        kind, name, scope, inherits = (line.split("\t") + ["", "", ""])[:4]
        if kind in ("class", "struct", "union"):
            classes.add(name)
            bases[name] = [] if inherits in ("", "-") else inherits.split(",")
        elif kind in ("function", "prototype", "member", "variable", "externvar"):
            members.add((scope if scope else "::", name))
    return classes, bases, members


def main():
    brtool = sys.argv[1]
    bad = False
    for path in sys.argv[2:]:
        a = brtool_view(brtool, path)
        b = ctags_view(path)
        for what, x, y in zip(("classes", "bases", "members"), a, b):
            if x != y:
                print("%s: %s differ:\n  brtool %s\n  ctags  %s" % (path, what, sorted(x), sorted(y)))
                bad = True
    sys.exit(1 if bad else 0)


if __name__ == "__main__":
    main()
