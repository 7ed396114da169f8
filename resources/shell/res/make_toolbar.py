#!/usr/bin/env python3
"""Writes the main window's tool bar image: four 16 x 15 buttons (new script, open, about,
context help) in 4 bits per pixel with the standard 16 colours. Run from this folder."""
import struct

W, H = 64, 15
BLACK, DKGREY, GREY, WHITE, BLUE, YELLOW = 0, 8, 7, 15, 4, 11
palette = [(0, 0, 0), (128, 0, 0), (0, 128, 0), (128, 128, 0), (0, 0, 128), (128, 0, 128), (0, 128, 128),
           (192, 192, 192), (128, 128, 128), (255, 0, 0), (0, 255, 0), (255, 255, 0), (0, 0, 255),
           (255, 0, 255), (0, 255, 255), (255, 255, 255)]
px = [[GREY] * W for _ in range(H)]

def rect(x0, y0, x1, y1, c, fill=None):
    for y in range(y0, y1 + 1):
        for x in range(x0, x1 + 1):
            edge = x in (x0, x1) or y in (y0, y1)
            if edge:
                px[y][x] = c
            elif fill is not None:
                px[y][x] = fill

# 0: a new script (a sheet with lines)
rect(3, 1, 12, 13, BLACK, WHITE)
for y in (4, 6, 8, 10):
    for x in range(5, 11):
        px[y][x] = BLUE
# 1: open (a folder)
rect(16 + 1, 4, 16 + 14, 12, BLACK, YELLOW)
rect(16 + 2, 2, 16 + 6, 4, BLACK, YELLOW)
# 2: about (an "i")
rect(32 + 3, 1, 32 + 12, 13, BLUE, WHITE)
for y in (3, 4):
    px[y][32 + 7] = px[y][32 + 8] = BLUE
for y in range(6, 12):
    px[y][32 + 7] = px[y][32 + 8] = BLUE
# 3: context help (an arrow and "?")
for i in range(8):
    for x in range(48 + 2, 48 + 2 + i // 2 + 1):
        px[2 + i][x] = BLACK
for (x, y) in [(10, 3), (11, 3), (12, 4), (12, 5), (11, 6), (10, 7), (10, 8), (10, 11)]:
    px[y][48 + x] = BLUE

rowbytes = ((W * 4 + 31) // 32) * 4
data = b""
for y in range(H - 1, -1, -1):
    row = bytearray()
    for x in range(0, W, 2):
        row.append((px[y][x] << 4) | px[y][x + 1])
    data += bytes(row) + b"\0" * (rowbytes - len(row))
pal = b"".join(struct.pack("<BBBB", b, g, r, 0) for (r, g, b) in palette)
header = struct.pack("<IiiHHIIiiII", 40, W, H, 1, 4, 0, len(data), 2835, 2835, 16, 0)
offset = 14 + len(header) + len(pal)
with open("toolbar.bmp", "wb") as f:
    f.write(b"BM" + struct.pack("<IHHI", offset + len(data), 0, 0, offset) + header + pal + data)
