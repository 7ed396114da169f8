#!/usr/bin/env python3
"""Benchmark of the browser parser: first the C headers of the installed libc6-dev package (when
dpkg lists it), parsed by brtool (the full model) and by ctags in the same run; then a generated
C/C++ tree (classes, templates, macros, includes; nothing fetched) of about SIZE megabytes,
parsed by both, with both rates in MB/s and the time of a second parse after one file changed;
then a database of the tree is built (parse and save), reloaded, and parsed again after one file
changed.
Usage: brbench.py BRTOOL [SIZE_MB] [WORKDIR]"""
import os
import random
import shutil
import subprocess
import sys
import time


def make_file(rnd, index, classes):
    out = ["#ifndef GEN_%d_H\n#define GEN_%d_H\n" % (index, index),
           '#include "gen%d.h"\n' % max(0, index - 1),
           "#define FIELD_%d(t, n) t n##_%d;\n#define STR_%d(x) #x\n" % (index, index, index)]
    for c in range(classes):
        name = "C%d_%d" % (index, c)
        base = " : public C%d_%d" % (index, c - 1) if c else ""
        out.append("template <class T, int N> class T%s { T items[N]; T Get(int i) const; };\n" % name)
        out.append("class %s%s {\npublic:\n    %s();\n    virtual ~%s();\n" % (name, base, name, name))
        for m in range(rnd.randint(4, 12)):
            out.append("    virtual int Method%d(const char* text, int count, T%s<int, 4>* box) const;\n" % (m, name))
            out.append("    FIELD_%d(int, field%d)\n" % (index, m))
        out.append("protected:\n    static const char* Name() { return STR_%d(%s); }\n" % (index, name))
        out.append("#if defined(GEN_%d_H) && (%d > 2)\n    long extra;\n#else\n    short extra;\n#endif\n" % (index, c))
        out.append("private:\n    int state_[16];\n};\n\n")
        out.append("int %s::Method0(const char* text, int count, T%s<int, 4>* box) const\n{\n"
                   "    for (int i = 0; i < count; i++) { if (text[i] == ';') return i; }\n    return -1;\n}\n\n"
                   % (name, name))
    out.append("#endif\n")
    return "".join(out)


def timed(cmd):
    start = time.perf_counter()
    subprocess.run(cmd, check=True, stdout=subprocess.DEVNULL)
    return time.perf_counter() - start


def compare(brtool, work, label, names):
    """Parses the files with brtool and with ctags; prints both rates."""
    listing = os.path.join(work, label + ".list")
    with open(listing, "w") as f:
        f.write("\n".join(names) + "\n")
    mb = sum(os.path.getsize(n) for n in names) / 1e6
    t_br = timed([brtool, "parse", "-q", "@" + listing])
    print("%s, brtool: %.1f MB in %.2f s = %.1f MB/s" % (label, mb, t_br, mb / t_br))
    if shutil.which("ctags"):
        t_ct = timed(["ctags", "-f", os.path.join(work, label + ".tags"), "--c++-kinds=+p", "-L", listing])
        print("%s, ctags:  %.1f MB in %.2f s = %.1f MB/s" % (label, mb, t_ct, mb / t_ct))
        print("%s, ratio brtool / ctags (speed): %.2f" % (label, t_ct / t_br))


def package_headers(package):
    try:
        listed = subprocess.run(["dpkg", "-L", package], check=True, capture_output=True, text=True).stdout
    except (OSError, subprocess.CalledProcessError):
        return []
    return sorted(p for p in listed.split("\n") if p.endswith(".h") and os.path.isfile(p))


def main():
    brtool = os.path.abspath(sys.argv[1])
    size_mb = float(sys.argv[2]) if len(sys.argv) > 2 else 100.0
    work = sys.argv[3] if len(sys.argv) > 3 else "/tmp/brbench"
    shutil.rmtree(work, ignore_errors=True)
    os.makedirs(work)
    libc = package_headers("libc6-dev")
    if libc:
        compare(brtool, work, "libc6-dev headers", libc)
    else:
        print("libc6-dev headers: not installed (dpkg lists none)")
    rnd = random.Random(1)
    total, index, names = 0, 0, []
    while total < size_mb * 1e6:
        text = make_file(rnd, index, 40)
        path = os.path.join(work, "gen%d.h" % index)
        with open(path, "w") as f:
            f.write(text)
        names.append(path)
        total += len(text)
        index += 1
    with open(os.path.join(work, "list"), "w") as f:
        f.write("\n".join(names) + "\n")
    mb = total / 1e6
    compare(brtool, work, "generated tree", names)
    with open(names[0], "a") as f:
        f.write("class Changed { int x; };\n")
    t_one = timed([brtool, "parse", "-q", names[0]])
    print("one changed file parsed alone: %.3f s" % t_one)
    db = os.path.join(work, "x.bro")

    def build(listing):
        start = time.perf_counter()
        run = subprocess.run([brtool, "db", "create", db, "-q", "--add", listing, "--parse", "--save", "--close"],
                             stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True)
        return run.returncode, time.perf_counter() - start, run.stderr.strip()

    rc, t_db, err = build("@" + os.path.join(work, "list"))
    if rc != 0:
        print("database of %.1f MB not built: %s" % (mb, err))
        shutil.rmtree(work, ignore_errors=True)
        return
    print("database built (parse and save): %.1f MB in %.2f s = %.1f MB/s, file %.1f MB"
          % (mb, t_db, mb / t_db, os.path.getsize(db) / 1e6))
    t_load = timed([brtool, "db", "open", db, "-q", "--close"])
    print("database reloaded: %.2f s" % t_load)
    # One file edited: its time stamp moves, so only it is parsed again.
    with open(names[1], "a") as f:
        f.write("class ChangedToo { int y; };\n")
    st = os.stat(names[1])
    os.utime(names[1], (st.st_atime, st.st_mtime + 4))
    t_re = timed([brtool, "db", "open", db, "-q", "--parse", "--save", "--close"])
    print("database reparse after one file changed (load, parse, save): %.2f s" % t_re)
    shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
