#!/usr/bin/env python3
"""Draws the editor bridge's pictures: the palette bitmaps of the class editor ("PLGA") and the
hierarchy editor ("PLGB") in three sizes and two states, and their view cursors.
    python3 bridge/liaison/art/make_art.py bridge/liaison/art
"""
import struct
import sys

VGA16 = [(0, 0, 0), (128, 0, 0), (0, 128, 0), (128, 128, 0), (0, 0, 128), (128, 0, 128), (0, 128, 128),
         (192, 192, 192), (128, 128, 128), (255, 0, 0), (0, 255, 0), (255, 255, 0), (0, 0, 255),
         (255, 0, 255), (0, 255, 255), (255, 255, 255)]


def pack4(px, w, h):
    stride = ((w * 4 + 31) // 32) * 4
    out = b""
    for y in range(h - 1, -1, -1):
        row = bytearray()
        for x in range(0, w, 2):
            row.append((px[y][x] << 4) | (px[y][x + 1] if x + 1 < w else 0))
        out += bytes(row) + b"\0" * (stride - len(row))
    return out


def bmp4(w, h, px):
    bits = pack4(px, w, h)
    pal = b"".join(struct.pack("<BBBB", b, g, r, 0) for (r, g, b) in VGA16)
    head = struct.pack("<IiiHHIIiiII", 40, w, h, 1, 4, 0, len(bits), 2835, 2835, 16, 0)
    off = 14 + len(head) + len(pal)
    return struct.pack("<2sIHHI", b"BM", off + len(bits), 0, 0, off) + head + pal + bits


def picture(w, h, kind, pressed):
    # Grey button face with a sunken or raised edge; kind "A" shows a class box, "B" a tree.
    px = [[7] * w for _ in range(h)]
    lo, hi = (15, 8) if not pressed else (8, 15)
    for i in range(w):
        px[0][i] = lo
        px[h - 1][i] = hi
    for j in range(h):
        px[j][0] = lo
        px[j][w - 1] = hi
    m = max(2, w // 5)
    if kind == "A":
        for y in range(m, h - m):
            for x in range(m, w - m):
                edge = y in (m, h - m - 1, m + (h - 2 * m) // 3) or x in (m, w - m - 1)
                px[y][x] = 0 if edge else (11 if pressed else 15)
    else:
        cx = w // 2
        for y in range(m, h // 2):
            px[y][cx] = 4
        for x in range(m, w - m):
            px[h // 2][x] = 4
        for x0 in (m, w - m - 2):
            for y in range(h // 2, h - m):
                for x in (x0, x0 + 1):
                    px[y][x] = 12 if not pressed else 9
        for y in range(m, m + 3):
            for x in range(cx - 1, cx + 2):
                px[y][x] = 12 if not pressed else 9
    return px


def cursor(kind):
    size = 32
    px = [[0] * size for _ in range(size)]
    mask = [[1] * size for _ in range(size)]  # 1: transparent
    for y in range(20):
        for x in range(y // 2 + 1):
            mask[y][x] = 0
            px[y][x] = 15 if 0 < x < y // 2 and y < 19 else 0
    for y in range(20, 30):
        for x in range(12, 22):
            mask[y][x] = 0
            edge = y in (20, 29) or x in (12, 21)
            px[y][x] = 0 if edge else (11 if kind == "A" else 10)
    xor = pack4(px, size, size)
    mstride = 4
    andb = b""
    for y in range(size - 1, -1, -1):
        row = bytearray(mstride)
        for x in range(size):
            if mask[y][x]:
                row[x // 8] |= 0x80 >> (x % 8)
        andb += bytes(row)
    pal = b"".join(struct.pack("<BBBB", b, g, r, 0) for (r, g, b) in VGA16)
    head = struct.pack("<IiiHHIIiiII", 40, size, size * 2, 1, 4, 0, len(xor) + len(andb), 0, 0, 16, 0)
    data = head + pal + xor + andb
    return struct.pack("<HHH", 0, 2, 1) + struct.pack("<BBBBHHII", size, size, 16, 0, 0, 0, len(data), 22) + data


def main():
    folder = sys.argv[1] if len(sys.argv) > 1 else "."
    for kind in ("A", "B"):
        for letter, size in (("S", 16), ("M", 24), ("L", 32)):
            for state in ("U", "M"):
                with open(f"{folder}/{letter}{state}PLG{kind}.bmp", "wb") as f:
                    f.write(bmp4(size, size, picture(size, size, kind, state == "M")))
        with open(f"{folder}/VIEW{kind}CUR.cur", "wb") as f:
            f.write(cursor(kind))


if __name__ == "__main__":
    main()
