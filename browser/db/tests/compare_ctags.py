#!/usr/bin/env python3
"""Parses headers with brtool, with ctags and (when it is installed) with clang's syntax tree,
and checks that each finds the same classes, the same bases of each class and the same members
(by name) of each class and of the file level.
Usage: compare_ctags.py BRTOOL HEADER..."""
import json
import re
import shutil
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
            # One spelling of operator names: ctags writes "operator ()".
            members.add((scope if scope else "::", re.sub(r"^operator\s+(?=\W)", "operator", name)))
    return classes, bases, members


MEMBER_KINDS = ("FieldDecl", "CXXMethodDecl", "CXXConstructorDecl", "CXXDestructorDecl",
                "CXXConversionDecl", "VarDecl")


def clang_view(compiler, path):
    out = subprocess.run([compiler, "-x", "c++", "-fsyntax-only", "-Xclang", "-ast-dump=json", path],
                         capture_output=True, text=True, check=True).stdout
    classes, bases, members = set(), {}, set()

    def record(node):
        if node.get("isImplicit") or not node.get("completeDefinition") or "name" not in node:
            return
        name = node["name"]
        classes.add(name)
        bases[name] = [re.sub(r"^(class|struct) ", "", b["type"]["qualType"]) for b in node.get("bases", [])]
        for inner in node.get("inner", []):
            if inner.get("kind") in MEMBER_KINDS and not inner.get("isImplicit") and "name" in inner:
                members.add((name, inner["name"]))

    for node in json.loads(out).get("inner", []):
        if node.get("isImplicit"):
            continue
        kind = node.get("kind")
        if kind == "CXXRecordDecl":
            record(node)
        elif kind == "ClassTemplateDecl":
            for inner in node.get("inner", []):
                if inner.get("kind") == "CXXRecordDecl":
                    record(inner)
        elif kind in ("FunctionDecl", "VarDecl") and "name" in node:
            members.add(("::", node["name"]))
    return classes, bases, members


def main():
    brtool = sys.argv[1]
    oracles = [("ctags", ctags_view)]
    compiler = shutil.which("clang++")
    if compiler:
        oracles.append(("clang", lambda path: clang_view(compiler, path)))
    bad = False
    for path in sys.argv[2:]:
        a = brtool_view(brtool, path)
        for who, view in oracles:
            b = view(path)
            for what, x, y in zip(("classes", "bases", "members"), a, b):
                if x != y:
                    print("%s: %s differ:\n  brtool %s\n  %-6s %s" % (path, what, sorted(x.items() if isinstance(x, dict) else x), who,
                                                                 sorted(y.items() if isinstance(y, dict) else y)))
                    bad = True
    sys.exit(1 if bad else 0)


if __name__ == "__main__":
    main()
