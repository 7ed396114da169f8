#!/usr/bin/env python3
"""Compares the declarations the browser parser finds in a real C/C++ tree with those of an
independent tag generator (ctags, Debian universal-ctags): classes, the bases of each class and
the members (by name) of each class and of the file level, file by file. Prints the agreement
of each kind (found by both / found by either) and examples of what only one of them found.
Usage: realtree.py BRTOOL DIR-OR-FILE... [-S SYSTEM-DIR]... [--ext .h,.hpp] [--examples N]
With -S the parser finds included files along those directories and takes their macros (as the
compiler's system headers give them); without, each file is read alone."""
import collections
import os
import re
import subprocess
import sys


def headers(dirs, exts):
    for d in dirs:
        if os.path.isfile(d):
            yield os.path.abspath(d)
            continue
        for root, _, files in os.walk(d):
            for f in sorted(files):
                if os.path.splitext(f)[1] in exts:
                    yield os.path.abspath(os.path.join(root, f))


def plain(name):
    """One spelling of an operator's name: "operator =" and "operator=" are the same member."""
    return re.sub(r"^operator\s+(?=\W)", "operator", name)


def host_path(name):
    """brtool names files as Windows paths ("C:\\usr\\include\\x.h"): the host's spelling."""
    if re.match(r"[A-Za-z]:\\", name):
        return name[2:].replace("\\", "/")
    return name


def brtool_view(brtool, path, search):
    run = subprocess.run([brtool, "parse"] + search + [path], capture_output=True, text=True, errors="replace")
    classes, bases, members = set(), set(), set()
    current, keep = None, False
    for line in run.stdout.splitlines():
        m = re.match(r"class (\S+) kind \d+ file (\S+) ", line)
        if m:
            current = m.group(1)
            # Only what the file itself declares; the file level of every file is "::".
            keep = current == "::" or host_path(m.group(2)) == path
            if keep and current != "::":
                classes.add(current)
            continue
        if not keep:
            continue
        m = re.match(r"  base (\S+) ", line)
        if m:
            bases.add((current, m.group(1)))
            continue
        m = re.match(r'  member ".*" name "([^"]*)" kind \d+ .* decl (\S+) ', line)
        if m and (current != "::" or host_path(m.group(2)) == path):
            members.add((current, plain(m.group(1))))
    return classes, bases, members


def ctags_view(paths):
    run = subprocess.run(["ctags", "-x", "--c++-kinds=+pmx", "--language-force=c++", "--fields=+i",
                          "--_xformat=%K\t%N\t%s\t%{inherits}\t%F", "-L", "-"],
                         input="\n".join(paths) + "\n", capture_output=True, text=True, errors="replace")
    views = collections.defaultdict(lambda: (set(), set(), set()))
    for line in run.stdout.splitlines():
        kind, name, scope, inherits, path = (line.split("\t") + [""] * 5)[:5]
        classes, bases, members = views[path]
        if kind in ("class", "struct", "union"):
            full = scope + "::" + name if scope else name
            classes.add(full)
            if inherits not in ("", "-"):
                for b in inherits.split(","):
                    bases.add((full, b.strip()))
        elif kind in ("function", "prototype", "member", "variable", "externvar"):
            members.add((scope if scope else "::", plain(name)))
    return views


def main():
    args = sys.argv[1:]
    exts, examples, search = {".h", ".hpp"}, 5, []
    while "-S" in args:
        i = args.index("-S")
        search += ["-S", os.path.abspath(args[i + 1])]
        del args[i:i + 2]
    if "--ext" in args:
        i = args.index("--ext")
        exts = set(args[i + 1].split(","))
        del args[i:i + 2]
    if "--examples" in args:
        i = args.index("--examples")
        examples = int(args[i + 1])
        del args[i:i + 2]
    brtool, dirs = os.path.abspath(args[0]), args[1:]
    paths = list(headers(dirs, exts))
    tags = ctags_view(paths)
    both = collections.Counter()
    only = {"brtool": collections.defaultdict(list), "ctags": collections.defaultdict(list)}
    for path in paths:
        ours, theirs = brtool_view(brtool, path, search), tags[path]
        for what, a, b in zip(("classes", "bases", "members"), ours, theirs):
            both[what] += len(a & b)
            only["brtool"][what] += [(path, x) for x in sorted(a - b)]
            only["ctags"][what] += [(path, x) for x in sorted(b - a)]
    print("%d files under %s" % (len(paths), " ".join(dirs)))
    for what in ("classes", "bases", "members"):
        a, b = len(only["brtool"][what]), len(only["ctags"][what])
        total = both[what] + a + b
        print("%-8s both %6d  only brtool %5d  only ctags %5d  agreement %5.1f%%"
              % (what, both[what], a, b, 100.0 * both[what] / total if total else 100.0))
    for who in ("brtool", "ctags"):
        for what in ("classes", "bases", "members"):
            for path, x in only[who][what][:examples]:
                print("  only %s %s: %s %s" % (who, what, os.path.relpath(path), x))


if __name__ == "__main__":
    main()
