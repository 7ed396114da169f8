#!/usr/bin/env python3
"""Draws the cursors of the debugger views' drags that the toolbox pictures do not already give (the
view kinds' cursors come from frame/res/make_pictures.py): the no-drop cursor and the three
cursors of the assembly view's margin drag.
    python3 shell/views/art/make_cursors.py shell/views/art
"""
import struct
import sys

VGA16 = [(0, 0, 0), (128, 0, 0), (0, 128, 0), (128, 128, 0), (0, 0, 128), (128, 0, 128), (0, 128, 128),
         (192, 192, 192), (128, 128, 128), (255, 0, 0), (0, 255, 0), (255, 255, 0), (0, 0, 255),
         (255, 0, 255), (0, 255, 255), (255, 255, 255)]

SIZE = 32


def blank():
    return [[0] * SIZE for _ in range(SIZE)], [[1] * SIZE for _ in range(SIZE)]  # colours; mask 1 = clear


def arrow(px, mask):
    for y in range(17):
        for x in range(y // 2 + 1):
            mask[y][x] = 0
            px[y][x] = 15 if 0 < x < y // 2 and y < 16 else 0


def no_drop(px, mask):
    cx, cy, ro, ri = 15, 15, 12, 8
    for y in range(SIZE):
        for x in range(SIZE):
            d = (x - cx) ** 2 + (y - cy) ** 2
            ring = ri * ri <= d <= ro * ro
            bar = d <= ro * ro and abs((x - cx) + (y - cy)) <= 2
            if ring or bar:
                mask[y][x] = 0
                px[y][x] = 9
            if ro * ro < d <= (ro + 1) ** 2:
                mask[y][x] = 0
                px[y][x] = 0


def marker(px, mask, shape):
    # Below the arrow: a breakpoint dot, the execution arrow, or the arrow with a cross for Ctrl.
    if shape == "dot":
        for y in range(18, 30):
            for x in range(12, 24):
                d = (x - 17.5) ** 2 + (y - 23.5) ** 2
                if d <= 36:
                    mask[y][x] = 0
                    px[y][x] = 0 if d > 25 else 9
        return
    for y in range(18, 30):
        half = 6 - abs(y - 24)
        for x in range(12, 12 + 6 + half):
            mask[y][x] = 0
            edge = x == 12 or x == 11 + 6 + half or y in (18, 29) and x < 18
            px[y][x] = 0 if edge else 11
    if shape == "copy":
        for y in range(19, 30):
            for x in range(24, 31):
                mask[y][x] = 0
                px[y][x] = 15
        for i in range(25, 30):
            px[24][i] = 0
            px[i - 1][27] = 0


def encode(px, mask, hot=(0, 0)):
    stride = ((SIZE * 4 + 31) // 32) * 4
    xor = b""
    for y in range(SIZE - 1, -1, -1):
        row = bytearray((px[y][x] << 4) | px[y][x + 1] for x in range(0, SIZE, 2))
        xor += bytes(row) + b"\0" * (stride - len(row))
    andb = b""
    for y in range(SIZE - 1, -1, -1):
        row = bytearray(4)
        for x in range(SIZE):
            if mask[y][x]:
                row[x // 8] |= 0x80 >> (x % 8)
        andb += bytes(row)
    pal = b"".join(struct.pack("<BBBB", b, g, r, 0) for (r, g, b) in VGA16)
    head = struct.pack("<IiiHHIIiiII", 40, SIZE, SIZE * 2, 1, 4, 0, len(xor) + len(andb), 0, 0, 16, 0)
    data = head + pal + xor + andb
    return struct.pack("<HHH", 0, 2, 1) + struct.pack("<BBBBHHII", SIZE, SIZE, 16, 0, hot[0], hot[1], len(data), 22) + data


def main():
    folder = sys.argv[1] if len(sys.argv) > 1 else "."
    pictures = {}
    px, mask = blank()
    no_drop(px, mask)
    pictures["NOCUR"] = (px, mask)
    for name, shape in (("CDBP", "dot"), ("CDEP", "exec"), ("CDVP", "copy")):
        px, mask = blank()
        arrow(px, mask)
        marker(px, mask, shape)
        pictures[name] = (px, mask)
    for name, (px, mask) in pictures.items():
        with open(f"{folder}/{name.lower()}.cur", "wb") as f:
            f.write(encode(px, mask, (15, 15) if name == "NOCUR" else (0, 0)))


if __name__ == "__main__":
    main()
