#!/usr/bin/env python3
"""Draws the New Project wizard's logo, prjlogo.bmp (a 24-bit bitmap beside this script): a
blueprint sheet with its grid, the plan of a building in white lines, and a pencil laid across
the sheet's corner."""
import os
import struct

W, H = 176, 64
BLUE, GRID, LINE = (0x1F, 0x3F, 0x8F), (0x3F, 0x5F, 0xAF), (0xFF, 0xFF, 0xFF)
FACE, SHADOW = (0xC0, 0xC0, 0xC0), (0x80, 0x80, 0x80)
WOOD, LEAD, BAND = (0xE8, 0xB0, 0x30), (0x40, 0x40, 0x40), (0xC0, 0x30, 0x30)

px = [[FACE for _ in range(W)] for _ in range(H)]


def put(x, y, c):
    if 0 <= x < W and 0 <= y < H:
        px[y][x] = c


def rect(x0, y0, x1, y1, c):
    for y in range(y0, y1):
        for x in range(x0, x1):
            put(x, y, c)


def hline(x0, x1, y, c):
    for x in range(x0, x1 + 1):
        put(x, y, c)


def vline(x, y0, y1, c):
    for y in range(y0, y1 + 1):
        put(x, y, c)


# The sheet with its shadow and grid.
rect(6, 6, W - 2, H - 2, SHADOW)
rect(2, 2, W - 6, H - 6, BLUE)
for x in range(2, W - 6, 8):
    vline(x, 2, H - 7, GRID)
for y in range(2, H - 6, 8):
    hline(2, W - 7, y, GRID)
# The plan: an outer wall, rooms and a door gap.
hline(18, 110, 12, LINE)
hline(18, 110, 50, LINE)
vline(18, 12, 50, LINE)
vline(110, 12, 50, LINE)
vline(58, 12, 34, LINE)
hline(58, 110, 34, LINE)
vline(84, 34, 50, LINE)
rect(36, 50, 46, 51, BLUE)  # the door
# Dimension marks above the plan.
hline(18, 110, 7, LINE)
vline(18, 5, 9, LINE)
vline(110, 5, 9, LINE)
# The pencil: a diagonal band from lower right to upper left, its lead at the plan's corner.
for i in range(0, 52):
    x, y = 164 - i, 56 - i // 2
    for d in range(-2, 3):
        colour = BAND if i < 6 else WOOD
        put(x, y + d, colour)
for i in range(52, 58):
    x, y = 164 - i, 56 - i // 2
    width = max(0, 2 - (i - 52) // 2)
    for d in range(-width, width + 1):
        put(x, y + d, LEAD if i > 55 else (0xF0, 0xD8, 0xA0))

row = (W * 3 + 3) & ~3
data = b"".join(bytes(b for p in px[y] for b in (p[2], p[1], p[0])) + b"\0" * (row - W * 3) for y in reversed(range(H)))
header = struct.pack("<2sIHHI", b"BM", 14 + 40 + len(data), 0, 0, 54)
info = struct.pack("<IiiHHIIiiII", 40, W, H, 1, 24, 0, len(data), 2835, 2835, 0, 0)
with open(os.path.join(os.path.dirname(os.path.abspath(__file__)), "prjlogo.bmp"), "wb") as f:
    f.write(header + info + data)
