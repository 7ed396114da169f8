#!/usr/bin/env python3
"""Writes the graphics editors' tool cursors, 32 x 32 monochrome .cur files with their hot spots:
cur1316.cur (airbrush) ... cur1333.cur (text). The shape tools and the selection share a cross
with a small picture of the tool below and right of it; the pencil, the eye dropper and the fill
point with their tips. Run from this folder."""
import struct

N = 32


class Cursor:
    def __init__(self):
        self.px = [[None] * N for _ in range(N)]  # None transparent, 0 black, 1 white

    def dot(self, x, y, c=0):
        if 0 <= x < N and 0 <= y < N:
            self.px[y][x] = c

    def line(self, x0, y0, x1, y1, c=0):
        n = max(abs(x1 - x0), abs(y1 - y0), 1)
        for i in range(n + 1):
            self.dot(round(x0 + (x1 - x0) * i / n), round(y0 + (y1 - y0) * i / n), c)

    def rect(self, x0, y0, x1, y1, c=0, fill=None):
        for y in range(y0, y1 + 1):
            for x in range(x0, x1 + 1):
                edge = x in (x0, x1) or y in (y0, y1)
                if edge:
                    self.dot(x, y, c)
                elif fill is not None:
                    self.dot(x, y, fill)

    def outline(self):
        # A white border round every black pixel, so the cursor shows on black too.
        black = [(x, y) for y in range(N) for x in range(N) if self.px[y][x] == 0]
        for x, y in black:
            for dx in (-1, 0, 1):
                for dy in (-1, 0, 1):
                    if 0 <= x + dx < N and 0 <= y + dy < N and self.px[y + dy][x + dx] is None:
                        self.px[y + dy][x + dx] = 1

    def write(self, name, hot):
        self.outline()
        xor = bytearray()
        mask = bytearray()
        for y in range(N - 1, -1, -1):
            xrow = arow = 0
            for x in range(N):
                p = self.px[y][x]
                bit = 1 << (31 - x)
                if p is None:
                    arow |= bit
                elif p == 1:
                    xrow |= bit
            xor += struct.pack('>I', xrow)
            mask += struct.pack('>I', arow)
        header = struct.pack('<IiiHHIIiiII', 40, N, 2 * N, 1, 1, 0, len(xor) + len(mask), 0, 0, 2, 0)
        image = header + bytes([0, 0, 0, 0, 255, 255, 255, 0]) + bytes(xor) + bytes(mask)
        directory = struct.pack('<HHH', 0, 2, 1) + struct.pack('<BBBBHHII', N, N, 2, 0, hot[0], hot[1], len(image), 22)
        with open(name, 'wb') as f:
            f.write(directory + image)


def cross(c):
    c.line(15, 4, 15, 12)
    c.line(15, 18, 15, 26)
    c.line(4, 15, 12, 15)
    c.line(18, 15, 26, 15)


def shape_cursor(name, picture):
    c = Cursor()
    cross(c)
    picture(c)
    c.write(name, (15, 15))


shape_cursor('cur1326.cur', lambda c: c.rect(20, 20, 28, 27))
shape_cursor('cur1327.cur', lambda c: [c.line(22, 20, 26, 20), c.line(22, 27, 26, 27), c.line(20, 22, 20, 25),
                                       c.line(28, 22, 28, 25), c.dot(21, 21), c.dot(27, 21), c.dot(21, 26),
                                       c.dot(27, 26)])
shape_cursor('cur1328.cur', lambda c: [c.line(21, 20, 27, 20), c.line(21, 27, 27, 27), c.line(20, 21, 20, 26),
                                       c.line(28, 21, 28, 26)])
shape_cursor('cur1329.cur', lambda c: c.line(20, 27, 28, 20))
shape_cursor('cur1330.cur', lambda c: [c.dot(x, y) for x in range(20, 29) for y in (20, 27) if x % 2 == 0] +
             [c.dot(x, y) for y in range(20, 28) for x in (20, 28) if y % 2 == 0])
shape_cursor('cur1331.cur', lambda c: c.rect(20, 20, 27, 27, 0, 1))
shape_cursor('cur1332.cur', lambda c: [c.line(21, 28, 27, 22), c.line(22, 28, 28, 22), c.rect(19, 26, 21, 28, 0, 0)])
shape_cursor('cur1316.cur', lambda c: [c.rect(22, 21, 26, 28, 0, 1), c.line(23, 19, 25, 19), c.dot(28, 18),
                                       c.dot(29, 20), c.dot(28, 22)])


def pointer_cursor(name, tip, draw):
    c = Cursor()
    draw(c)
    c.write(name, tip)


# The pencil: a slanted body from its tip at the bottom left.
pointer_cursor('cur1317.cur', (1, 30), lambda c: [c.line(1, 30, 3, 24), c.line(1, 30, 7, 28), c.line(3, 24, 20, 7),
                                                  c.line(7, 28, 24, 11), c.line(20, 7, 24, 11), c.line(4, 25, 6, 27)])
# The eye dropper: a thin tube with a bulb at the top right.
pointer_cursor('cur1320.cur', (1, 30), lambda c: [c.line(1, 30, 14, 17), c.line(3, 30, 16, 17), c.line(1, 28, 14, 15),
                                                  c.rect(14, 12, 19, 17, 0, 0), c.rect(18, 8, 23, 13, 0, 0)])
# The fill: a tipped bucket pouring from its lower left corner, the tip at the drop.
pointer_cursor('cur1319.cur', (2, 29), lambda c: [c.line(8, 12, 18, 2), c.line(18, 2, 28, 12), c.line(28, 12, 18, 22),
                                                  c.line(18, 22, 8, 12), c.line(8, 12, 4, 22), c.line(4, 22, 2, 29),
                                                  c.line(3, 29, 5, 23)])

# The text tool: an I-beam, the hot spot at its middle.
text = Cursor()
text.line(15, 6, 15, 25)
text.line(12, 5, 14, 5)
text.line(16, 5, 18, 5)
text.line(12, 26, 14, 26)
text.line(16, 26, 18, 26)
text.line(13, 16, 17, 16)
text.write('cur1333.cur', (15, 16))
