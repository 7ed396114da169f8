#!/usr/bin/env python3
"""Reads a browser database file on its own: checks the header, follows the runs of the
file-list and contents streams and checks that the block map marks exactly the blocks those
runs occupy. Exits non-zero with a message when anything disagrees."""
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


def main(path):
    data = open(path, "rb").read()
    if len(data) < HEADER + MAP:
        fail("shorter than header and map")
    if data[0] != 0xDD:
        fail("state byte %02X: not closed cleanly" % data[0])
    if data[1:9] != MAGIC or data[9] != 0 or data[10] != 0:
        fail("bad magic or level")
    if data[11:40] != SIGNATURE:
        fail("bad signature")
    if any(b != 0xDD for b in data[40:75]) or any(b != 0xDD for b in data[89:512]):
        fail("filler is not 0xDD")
    if struct.unpack_from("<H", data, 75)[0] != BLOCK:
        fail("block size is not 512")
    roots = struct.unpack_from("<III", data, 77)
    blocks = (len(data) - HEADER - MAP + BLOCK - 1) // BLOCK
    used = set()
    for name, root in zip(("file list", "contents"), roots[:2]):
        for run, length in runs(data, root, blocks):
            for b in range(run, run + (length - 1) // BLOCK + 1):
                if b in used:
                    fail("block %d belongs to two runs" % b)
                used.add(b)
    marked = set()
    for i in range(MAP):
        byte = data[HEADER + i]
        for bit in range(8):
            if byte >> bit & 1:
                marked.add(i * 8 + bit)
    if marked != used:
        fail("map marks %s, runs reach %s" % (sorted(marked - used)[:8], sorted(used - marked)[:8]))
    print("ok %s: %d blocks in use, roots %08X %08X %08X" % (path, len(used), *roots))


if __name__ == "__main__":
    for p in sys.argv[1:]:
        main(p)
