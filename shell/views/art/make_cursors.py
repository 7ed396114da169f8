#!/usr/bin/env python3
"""Draws the cursors of the debugger views' drags: one per view kind (an arrow with a card naming
the kind), the no-drop cursor and the three cursors of the assembly view's margin drag.
    python3 shell/views/art/make_cursors.py shell/views/art
"""
import struct
import sys

VGA16 = [(0, 0, 0), (128, 0, 0), (0, 128, 0), (128, 128, 0), (0, 0, 128), (128, 0, 128), (0, 128, 128),
         (192, 192, 192), (128, 128, 128), (255, 0, 0), (0, 255, 0), (255, 255, 0), (0, 0, 255),
         (255, 0, 255), (0, 255, 255), (255, 255, 255)]

# A 3 x 5 pixel font for the cards' letters.
GLYPHS = {
    "A": "010101111101101", "B": "110101110101110", "C": "011100100100011", "D": "110101101101110",
    "E": "111100110100111", "G": "011100101101011", "H": "101101111101101", "I": "111010010010111",
    "L": "100100100100111", "M": "101111111101101", "N": "110101101101101", "O": "010101101101010",
    "P": "110101110100100", "R": "110101110101101", "S": "011100010001110", "T": "111010010010010",
    "U": "101101101101111", "W": "101101111111101", "Y": "101101010010010",
}

# The card of each kind's cursor: its text and colour.
KINDS = {
    "COUT": ("OUT", 11), "CLOG": ("LOG", 11), "CMOD": ("MOD", 14), "CCAL": ("CAL", 10), "CDAT": ("DAT", 11),
    "CSRC": ("SRC", 15), "CMEM": ("MEM", 14), "CASM": ("ASM", 10), "CREG": ("REG", 11), "CPRC": ("PRC", 14),
    "CCLN": ("CLN", 10), "CCHR": ("CHR", 10), "CHLP": ("HLP", 15), "CBPT": ("BPT", 9), "CWPT": ("WPT", 13),
    "CTRC": ("TRC", 11), "CSPY": ("SPY", 13), "CTHR": ("THR", 14), "CINS": ("INS", 11), "CGRA": ("GRA", 10),
}

SIZE = 32


def blank():
    return [[0] * SIZE for _ in range(SIZE)], [[1] * SIZE for _ in range(SIZE)]  # colours; mask 1 = clear


def arrow(px, mask):
    for y in range(17):
        for x in range(y // 2 + 1):
            mask[y][x] = 0
            px[y][x] = 15 if 0 < x < y // 2 and y < 16 else 0


def card(px, mask, text, colour):
    x0, y0, x1, y1 = 9, 18, 31, 28
    for y in range(y0, y1 + 1):
        for x in range(x0, x1 + 1):
            mask[y][x] = 0
            px[y][x] = 0 if y in (y0, y1) or x in (x0, x1) else colour
    x = x0 + 3
    for ch in text:
        g = GLYPHS[ch]
        for r in range(5):
            for c in range(3):
                if g[r * 3 + c] == "1":
                    px[y0 + 3 + r][x + c] = 0
        x += 6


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
    for name, (text, colour) in KINDS.items():
        px, mask = blank()
        arrow(px, mask)
        card(px, mask, text, colour)
        pictures[name] = (px, mask)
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
