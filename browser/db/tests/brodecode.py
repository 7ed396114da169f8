#!/usr/bin/env python3
"""Reads a browser database file on its own: checks the header, follows the runs of the
file-list and contents streams, decodes both (files, file data, classes with their bases) to
find every class's member stream, and checks that the block map marks exactly the blocks the
runs of all these streams occupy. Exits non-zero with a message when anything disagrees."""
import struct
import sys

HEADER = 512
MAP = 16 * 512
BLOCK = 512
MAGIC = bytes([0xF1, 0x1F, 0x98, 0xA1, 0x13, 0xB7, 0x12, 0xC5])
SIGNATURE = b"Pilvo Binary File Format 0.0\0"
NONE = 0xFFFFFFFF


def fail(text):
    print("brodecode: " + text)
    sys.exit(1)


def runs(data, first, blocks):
    seen = []
    run = first
    while run != NONE:
        if run >= blocks or len(seen) > blocks:
            fail("run %d lies outside the file or the chain loops" % run)
        at = HEADER + MAP + run * BLOCK
        length, nxt, reserved = struct.unpack_from("<HII", data, at)
        if length < 10 or length > 64 * BLOCK:
            fail("run %d has length %d" % (run, length))
        if reserved != NONE:
            fail("run %d has reserved field %08X" % (run, reserved))
        seen.append((run, length))
        run = nxt
    return seen


def payload(data, chain):
    out = bytearray()
    for run, length in chain:
        at = HEADER + MAP + run * BLOCK
        out += data[at + 10:at + length]
    return bytes(out)


class Reader:
    def __init__(self, b):
        self.b = b
        self.at = 0

    def take(self, fmt):
        try:
            v = struct.unpack_from("<" + fmt, self.b, self.at)
        except struct.error:
            fail("stream ends inside a record")
        self.at += struct.calcsize("<" + fmt)
        return v[0] if len(v) == 1 else v

    def text(self):
        n = self.take("i")
        if n < 0 or self.at + n > len(self.b):
            fail("text length %d out of range" % n)
        t = self.b[self.at:self.at + n]
        self.at += n
        return t.decode("latin-1")

    def indexed(self, element):
        expect = 0
        while True:
            i = self.take("i")
            if i == -1:
                return expect
            if i != expect:
                fail("list index %d where %d was due" % (i, expect))
            element()
            expect += 1


def decode_file_list(b):
    r = Reader(b)
    magic, version, last, removed = r.take("IhIh")
    if magic != 0x3C2D8978 or version != 22:
        fail("file list magic %08X version %d" % (magic, version))
    ids = set()

    def one():
        kind = r.take("h")
        if kind != 0:
            r.text()
        r.take("h")
        fid = r.take("I")
        if fid == 0 or fid > last or fid in ids:
            fail("file id %d" % fid)
        ids.add(fid)
        r.text()
        count = r.take("I")
        for i in range(count):
            if r.take("I") != i:
                fail("import index")
            r.text()
    r.indexed(one)
    if r.at != len(b):
        fail("file list has %d bytes after its end" % (len(b) - r.at))
    return ids


def decode_contents(b, ids):
    r = Reader(b)
    magic, version = r.take("Ih")
    if magic != 0x72365ACC or version != 22:
        fail("contents magic %08X version %d" % (magic, version))
    while True:
        fid = r.take("I")
        if fid == 0:
            break
        if fid not in ids:
            fail("file data of unknown file %d" % fid)
        status, stamp = r.take("hI")
        if status not in (0, 1, 2):
            fail("file status %d" % status)

        def macro():
            r.text()
            count = r.take("H")
            if count:
                r.indexed(r.text)
            r.take("hh")
            r.text()
        r.indexed(macro)
        for _ in range(r.take("H")):
            r.text()
    streams = []

    def base():
        r.text()
        r.take("iiiiBB")

    def cls():
        r.text()
        streams.append(r.take("I"))
        r.take("h")
        r.take("iiii")
        r.take("iiiiii")
        if r.take("h"):
            if r.take("I") not in ids:
                fail("class of unknown file")
        if r.take("h") != 0:
            r.text()
        r.indexed(base)
        r.indexed(base)
    r.indexed(cls)
    if r.at != len(b):
        fail("contents has %d bytes after its end" % (len(b) - r.at))
    return [s for s in streams if s != NONE]


def main(path, raw=False):
    data = open(path, "rb").read()
    if len(data) < HEADER + MAP:
        fail("shorter than header and map")
    if data[0] != 0xDD:
        fail("state byte %02X: not closed cleanly" % data[0])
    if data[1:9] != MAGIC or data[9] != 0 or data[10] != 0:
        fail("bad magic or level")
    if data[11:40] != SIGNATURE:
        fail("bad signature")
    if any(b != 0xDD for b in data[40:75]) or any(b != 0xDD for b in data[93:512]):
        fail("filler is not 0xDD")
    if struct.unpack_from("<H", data, 75)[0] != BLOCK:
        fail("block size is not 512")
    roots = struct.unpack_from("<III", data, 77)
    blocks = (len(data) - HEADER - MAP + BLOCK - 1) // BLOCK
    used = set()
    # The file list, the contents and the project-options record.
    chains = [runs(data, root, blocks) for root in roots]
    if roots[0] != NONE and not raw:
        ids = decode_file_list(payload(data, chains[0]))
        if roots[1] != NONE:
            for first in decode_contents(payload(data, chains[1]), ids):
                chains.append(runs(data, first, blocks))
    for chain in chains:
        for run, length in chain:
            for b in range(run, run + (length - 1) // BLOCK + 1):
                if b in used:
                    fail("block %d belongs to two runs" % b)
                used.add(b)
    marked = set()

    def mark(base, at):
        for i in range(MAP):
            byte = data[at + i]
            for bit in range(8):
                if byte >> bit & 1:
                    marked.add(base + i * 8 + bit)

    mark(0, HEADER)
    # Past the first range of MAP * 8 blocks the map continues in extensions: range k's sits at
    # its first block, a head block (the next extension, or FFFFFFFF) and then MAP bytes of map.
    # The header names the first (filler DDDDDDDD: none).
    nxt, k = struct.unpack_from("<I", data, 89)[0], 1
    while nxt not in (0xDDDDDDDD, NONE):
        if nxt != k * MAP * 8 or nxt + 1 + MAP // BLOCK > blocks:
            fail("map extension %d at block %d" % (k, nxt))
        at = HEADER + MAP + nxt * BLOCK
        mark(k * MAP * 8, at + BLOCK)
        for b in range(nxt, nxt + 1 + MAP // BLOCK):
            if b in used:
                fail("block %d belongs to a run and a map extension" % b)
            used.add(b)
        nxt, k = struct.unpack_from("<I", data, at)[0], k + 1
    if marked != used:
        fail("map marks %s, runs reach %s" % (sorted(marked - used)[:8], sorted(used - marked)[:8]))
    print("ok %s: %d blocks in use, roots %08X %08X %08X" % (path, len(used), *roots))


if __name__ == "__main__":
    # "--raw": the two streams hold no records, only their runs are checked.
    args = sys.argv[1:]
    raw = "--raw" in args
    for p in args:
        if p != "--raw":
            main(p, raw)
