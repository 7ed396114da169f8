#!/usr/bin/env python3
"""Random, cut and damaged database files given to brtool: opening one either works or ends with
one of the tool's two plain refusals (exit status 1), dumping one prints what it can and never
reads beyond the file; no run crashes, hangs or trips the sanitizers, and a refused open leaves
the file as it was.
Usage: damaged_files.py BRTOOL CASEDIR WORKDIR"""
import os
import random
import shutil
import subprocess
import sys

BLOCK = 512
DATA = 8704  # header block and 16 map blocks
SANITIZER_SIGNS = ("Sanitizer", "runtime error:", "LeakSanitizer")


def run(brtool, args, cwd):
    try:
        p = subprocess.run([brtool] + args, cwd=cwd, capture_output=True, timeout=60)
    except subprocess.TimeoutExpired:
        return None, "", "timed out"
    return p.returncode, p.stdout.decode("latin-1"), p.stderr.decode("latin-1")


def good_database(brtool, cases, work):
    src = os.path.join(work, "src")
    shutil.copytree(cases, src)
    rc, out, err = run(brtool, ["db", "create", "x.bro", "--add", "a.cpp", "b.cpp", "--parse", "--save",
                                "--close", "-q"], src)
    if rc != 0:
        sys.exit("cannot make the database: %s%s" % (out, err))
    with open(os.path.join(src, "x.bro"), "rb") as f:
        return src, f.read()


def le32(b, at):
    return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | b[at + 3] << 24


def put32(b, at, v):
    b[at:at + 4] = bytes([v & 0xFF, v >> 8 & 0xFF, v >> 16 & 0xFF, v >> 24 & 0xFF])


def variants(good):
    """(name, bytes): every kind of damage a file can bring, as a table."""
    rnd = random.Random(41)
    header = good[:BLOCK]
    roots = [le32(good, 77), le32(good, 81)]
    yield "empty", b""
    yield "one byte", b"\xdd"
    yield "half a header", header[:300]
    yield "header without map", header
    yield "header and half the map", good[:BLOCK * 9]
    yield "header and map only", good[:DATA]
    yield "random small", bytes(rnd.getrandbits(8) for _ in range(700))
    yield "random database size", bytes(rnd.getrandbits(8) for _ in range(len(good)))
    # A header that passes the checks with nothing after the signature but filler: no end of text
    # anywhere in the block.
    b = bytearray(good)
    for i in range(11, BLOCK):
        b[i] = 0xDD
    yield "signature without an end", bytes(b)
    b = bytearray(good)
    b[0] = 0
    yield "left open", bytes(b)
    for cut in (DATA + 1, DATA + 10, DATA + BLOCK, len(good) - 1, len(good) - BLOCK - 3):
        if DATA < cut < len(good):
            yield "cut at %d" % cut, good[:cut]
    for k in range(6):
        cut = DATA + rnd.randrange(len(good) - DATA)
        yield "random cut %d" % cut, good[:cut]
    # Roots at the map's end, beyond the file, at a free block and in the middle of a run.
    for name, value in (("last block", 65535), ("beyond the map", 0x7FFFFFFF), ("beyond the file", 4000),
                        ("a free block", (len(good) - DATA) // BLOCK + 1), ("inside a run", roots[0] + 1)):
        for offset in (77, 81, 85):
            b = bytearray(good)
            put32(b, offset, value)
            yield "root %d at %s" % (offset, name), bytes(b)
    # Run heads: lengths beyond a run, under a head, and chains that loop onto themselves.
    for name, length, nxt in (("long run", 0xFFFF, None), ("short run", 3, None), ("self loop", None, roots[0]),
                              ("loop to the other stream", None, roots[1]), ("next beyond", None, 0x00FFFFFF)):
        for root in roots:
            b = bytearray(good)
            at = DATA + BLOCK * root
            if length is not None:
                b[at:at + 2] = bytes([length & 0xFF, length >> 8])
            if nxt is not None:
                put32(b, at + 2, nxt)
            yield "%s in stream at %d" % (name, root), bytes(b)
    # The map: everything in use, nothing in use, random.
    b = bytearray(good)
    b[BLOCK:DATA] = b"\xff" * (DATA - BLOCK)
    yield "map all in use", bytes(b)
    b = bytearray(good)
    b[BLOCK:DATA] = b"\0" * (DATA - BLOCK)
    yield "map empty", bytes(b)
    b = bytearray(good)
    b[BLOCK:DATA] = bytes(rnd.getrandbits(8) for _ in range(DATA - BLOCK))
    yield "map random", bytes(b)
    # Random bytes over the records, and a valid header and map over random data.
    for k in range(20):
        b = bytearray(good)
        for _ in range(1 + rnd.randrange(12)):
            b[DATA + rnd.randrange(len(good) - DATA)] = rnd.getrandbits(8)
        yield "records damaged %d" % k, bytes(b)
    for k in range(6):
        size = rnd.randrange(1, 40) * BLOCK + rnd.randrange(BLOCK)
        yield "random data %d" % k, good[:DATA] + bytes(rnd.getrandbits(8) for _ in range(size))


def main():
    brtool, cases, work = os.path.abspath(sys.argv[1]), sys.argv[2], sys.argv[3]
    shutil.rmtree(work, ignore_errors=True)
    os.makedirs(work)
    src, good = good_database(brtool, cases, work)
    failures = []
    path = os.path.join(src, "x.bro")
    refusals = ("brtool: cannot open %s\n" % "x.bro", "brtool: x.bro is not a readable database\n")
    count = 0
    for name, data in variants(good):
        count += 1
        for command in (["db", "dump", "x.bro"], ["db", "open", "x.bro", "--parse", "--close", "-q"]):
            with open(path, "wb") as f:
                f.write(data)
            rc, out, err = run(brtool, command, src)
            with open(path, "rb") as f:
                after = f.read()
            what = "%s: brtool %s" % (name, " ".join(command))
            if rc is None:
                failures.append("%s hangs" % what)
            elif any(s in err for s in SANITIZER_SIGNS) or rc < 0:
                failures.append("%s crashes (%s):\n%s" % (what, rc, err[-3000:]))
            elif command[1] == "dump":
                if rc not in (0, 1) or (rc == 1 and err != "brtool: x.bro is not a closed database file\n"):
                    failures.append("%s answers %s: %s" % (what, rc, err))
                if after != data:
                    failures.append("%s changed the file" % what)
            elif rc == 1:
                if err not in refusals:
                    failures.append("%s refuses unclearly: %r" % (what, err))
                if after != data and err == refusals[0]:
                    failures.append("%s changed a file it could not open" % what)
            elif rc != 0:
                failures.append("%s answers %s: %s" % (what, rc, err))
    if failures:
        print("\n".join(failures))
        sys.exit(1)
    print("%d damaged files, each dumped and opened" % count)


if __name__ == "__main__":
    main()
