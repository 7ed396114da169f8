#!/usr/bin/env python3
"""Writes the graphics editors' button images in 4 bits per pixel with the standard 16 colours:
tools.bmp, the fifteen tools of the tool palette in the order of its commands, and edit.bmp,
the eight buttons of the tool bar (undo, redo, cut, copy, paste,
flip horizontally, flip vertically, invert). Each button is 16 x 15. Run from this folder."""
import struct

H = 15
BLACK, MAROON, GREEN, OLIVE, NAVY, PURPLE, TEAL, SILVER, GREY, RED, LIME, YELLOW, BLUE, FUCHSIA, AQUA, WHITE = range(16)
palette = [(0, 0, 0), (128, 0, 0), (0, 128, 0), (128, 128, 0), (0, 0, 128), (128, 0, 128), (0, 128, 128),
           (192, 192, 192), (128, 128, 128), (255, 0, 0), (0, 255, 0), (255, 255, 0), (0, 0, 255),
           (255, 0, 255), (0, 255, 255), (255, 255, 255)]


class Strip:
    def __init__(self, buttons):
        self.w = buttons * 16
        self.px = [[SILVER] * self.w for _ in range(H)]
        self.ox = 0

    def at(self, i):
        self.ox = i * 16

    def dot(self, x, y, c):
        if 0 <= x < 16 and 0 <= y < H:
            self.px[y][self.ox + x] = c

    def line(self, x0, y0, x1, y1, c):
        n = max(abs(x1 - x0), abs(y1 - y0), 1)
        for i in range(n + 1):
            self.dot(round(x0 + (x1 - x0) * i / n), round(y0 + (y1 - y0) * i / n), c)

    def rect(self, x0, y0, x1, y1, c, fill=None):
        for y in range(y0, y1 + 1):
            for x in range(x0, x1 + 1):
                if x in (x0, x1) or y in (y0, y1):
                    self.dot(x, y, c)
                elif fill is not None:
                    self.dot(x, y, fill)

    def ellipse(self, cx, cy, rx, ry, c, fill=None):
        for y in range(H):
            for x in range(16):
                d = ((x - cx) / rx) ** 2 + ((y - cy) / ry) ** 2
                if 0.7 <= d <= 1.15:
                    self.dot(x, y, c)
                elif d < 0.7 and fill is not None:
                    self.dot(x, y, fill)

    def write(self, name):
        rowbytes = ((self.w * 4 + 31) // 32) * 4
        data = b""
        for y in range(H - 1, -1, -1):
            row = bytearray((self.px[y][x] << 4) | self.px[y][x + 1] for x in range(0, self.w, 2))
            data += bytes(row) + b"\0" * (rowbytes - len(row))
        pal = b"".join(struct.pack("<BBBB", b, g, r, 0) for (r, g, b) in palette)
        header = struct.pack("<IiiHHIIiiII", 40, self.w, H, 1, 4, 0, len(data), 2835, 2835, 16, 0)
        offset = 14 + len(header) + len(pal)
        with open(name, "wb") as f:
            f.write(b"BM" + struct.pack("<IHHI", offset + len(data), 0, 0, offset) + header + pal + data)


# The tool palette in the order of its commands: eraser, pencil, selection, brush, airbrush,
# fill, line, eye dropper, text, rectangle, round rectangle, ellipse, and the three filled shapes.
t = Strip(15)
t.at(0); t.rect(3, 5, 12, 10, BLACK, WHITE); t.rect(3, 5, 6, 10, BLACK, PURPLE)
t.at(1); t.line(3, 12, 11, 4, BLACK); t.line(4, 12, 12, 4, YELLOW); t.line(11, 3, 13, 5, MAROON)
t.at(2)
for x in range(2, 14, 2):
    t.dot(x, 2, BLACK); t.dot(x, 12, BLACK)
for y in range(2, 13, 2):
    t.dot(2, y, BLACK); t.dot(13, y, BLACK)
t.at(3); t.line(4, 12, 10, 6, MAROON); t.rect(10, 2, 13, 6, BLACK, NAVY)
t.at(4)
for (x, y) in [(3, 3), (6, 2), (9, 4), (4, 6), (7, 7), (11, 6), (5, 10), (9, 10), (12, 11), (3, 12)]:
    t.dot(x, y, BLACK)
t.at(5); t.rect(3, 5, 10, 12, BLACK, WHITE); t.line(10, 6, 13, 10, BLUE); t.line(13, 10, 13, 12, BLUE)
t.at(6); t.line(2, 12, 13, 2, BLACK)
t.at(7); t.line(3, 12, 10, 5, BLACK); t.rect(10, 2, 13, 5, BLACK, BLACK)
t.at(8); t.line(4, 2, 11, 2, BLACK); t.line(7, 2, 7, 12, BLACK); t.line(8, 2, 8, 12, BLACK)
t.at(9); t.rect(2, 3, 13, 11, BLACK)
t.at(10); t.rect(2, 3, 13, 11, BLACK)
for (x, y) in [(2, 3), (13, 3), (2, 11), (13, 11)]:
    t.dot(x, y, SILVER)
t.at(11); t.ellipse(7.5, 7, 6, 5, BLACK)
t.at(12); t.rect(2, 3, 13, 11, BLACK, GREY)
t.at(13); t.rect(2, 3, 13, 11, BLACK, GREY)
for (x, y) in [(2, 3), (13, 3), (2, 11), (13, 11)]:
    t.dot(x, y, SILVER)
t.at(14); t.ellipse(7.5, 7, 6, 5, BLACK, GREY)
t.write("tools.bmp")

e = Strip(8)
# undo, redo (curved arrows)
e.at(0); e.line(4, 4, 11, 4, NAVY); e.line(11, 4, 12, 8, NAVY); e.line(4, 4, 6, 2, NAVY); e.line(4, 4, 6, 6, NAVY)
e.at(1); e.line(4, 4, 11, 4, NAVY); e.line(4, 4, 3, 8, NAVY); e.line(11, 4, 9, 2, NAVY); e.line(11, 4, 9, 6, NAVY)
# cut (scissors), copy (two sheets), paste (a board and a sheet)
e.at(2); e.line(5, 1, 9, 8, BLACK); e.line(10, 1, 6, 8, BLACK); e.ellipse(5, 11, 2, 2, BLACK); e.ellipse(10, 11, 2, 2, BLACK)
e.at(3); e.rect(2, 1, 9, 10, BLACK, WHITE); e.rect(6, 4, 13, 13, BLACK, WHITE)
e.at(4); e.rect(2, 2, 11, 13, BLACK, OLIVE); e.rect(7, 6, 14, 14, BLACK, WHITE)
# flip horizontally, flip vertically, invert
e.at(5); e.line(7, 1, 7, 13, GREY); e.line(2, 7, 5, 4, BLACK); e.line(2, 7, 5, 10, BLACK); e.line(12, 7, 9, 4, BLACK); e.line(12, 7, 9, 10, BLACK)
e.at(6); e.line(1, 7, 14, 7, GREY); e.line(7, 1, 4, 4, BLACK); e.line(7, 1, 10, 4, BLACK); e.line(7, 13, 4, 10, BLACK); e.line(7, 13, 10, 10, BLACK)
e.at(7); e.rect(2, 2, 7, 12, BLACK, BLACK); e.rect(8, 2, 13, 12, BLACK, WHITE)
e.write("edit.bmp")
