#!/usr/bin/env python3
"""Writes the dialog editor's three images in 4 bits per pixel with the standard 16 colours, one
16 x 15 cell a button: palette.bmp (the selection tool and the 20 control kinds, in the order of
the palette commands 13001-13021) and toolbar.bmp (the 19 buttons of the in-place tool bar: undo,
redo, cut, copy, paste, test, align left/right/top/bottom, centre vertically/horizontally, space
down/across, same height/width/size, grid, tab order), custom.bmp (the one image of every
installed custom control's palette button: a dial on a raised panel), and picture.ico, the 32 x 32 icon an icon
picture shows in the editor until it is built with its own image. Run from this folder."""
import os
import struct
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', '..', '..', 'scripts'))
import pictures  # noqa: E402

BLACK, DKRED, DKGREEN, OLIVE, NAVY, PURPLE, TEAL, GREY, DKGREY, RED, GREEN, YELLOW, BLUE, MAGENTA, CYAN, WHITE = range(16)
PALETTE = [(0, 0, 0), (128, 0, 0), (0, 128, 0), (128, 128, 0), (0, 0, 128), (128, 0, 128), (0, 128, 128),
           (192, 192, 192), (128, 128, 128), (255, 0, 0), (0, 255, 0), (255, 255, 0), (0, 0, 255),
           (255, 0, 255), (0, 255, 255), (255, 255, 255)]


class Strip:
    def __init__(self, count):
        self.w, self.h = count * 16, 15
        self.px = [[GREY] * self.w for _ in range(self.h)]
        self.cell = 0

    def at(self, x, y, c):
        if 0 <= x < 16 and 0 <= y < 15:
            self.px[y][self.cell * 16 + x] = c

    def rect(self, x0, y0, x1, y1, c, fill=None):
        for y in range(y0, y1 + 1):
            for x in range(x0, x1 + 1):
                if x in (x0, x1) or y in (y0, y1):
                    self.at(x, y, c)
                elif fill is not None:
                    self.at(x, y, fill)

    def hline(self, x0, x1, y, c):
        for x in range(x0, x1 + 1):
            self.at(x, y, c)

    def vline(self, x, y0, y1, c):
        for y in range(y0, y1 + 1):
            self.at(x, y, c)

    def raised(self, x0, y0, x1, y1):
        self.rect(x0, y0, x1, y1, DKGREY, GREY)
        self.hline(x0, x1 - 1, y0, WHITE)
        self.vline(x0, y0, y1 - 1, WHITE)

    def arrow(self, x0, y0, c=BLACK):
        for i in range(9):
            self.hline(x0, x0 + i // 2, y0 + i, c)
        self.vline(x0 + 3, y0 + 8, y0 + 11, c)

    def next(self):
        self.cell += 1

    def save(self, name):
        rowbytes = ((self.w * 4 + 31) // 32) * 4
        data = b""
        for y in range(self.h - 1, -1, -1):
            row = bytearray()
            for x in range(0, self.w, 2):
                row.append((self.px[y][x] << 4) | self.px[y][x + 1])
            data += bytes(row) + b"\0" * (rowbytes - len(row))
        pal = b"".join(struct.pack("<BBBB", b, g, r, 0) for (r, g, b) in PALETTE)
        header = struct.pack("<IiiHHIIiiII", 40, self.w, self.h, 1, 4, 0, len(data), 2835, 2835, 16, 0)
        offset = 14 + len(header) + len(pal)
        with open(name, "wb") as f:
            f.write(b"BM" + struct.pack("<IHHI", offset + len(data), 0, 0, offset) + header + pal + data)


p = Strip(21)
p.arrow(5, 1); p.next()                                            # selection
p.rect(2, 2, 13, 12, BLACK, WHITE); p.rect(4, 6, 8, 10, DKGREEN, GREEN); p.at(10, 4, YELLOW); p.next()  # picture
for x, y in [(3, 11), (4, 8), (5, 5), (6, 3), (7, 5), (8, 8), (9, 11), (5, 8), (6, 8), (7, 8)]:
    p.at(x, y, BLACK)                                              # text "A"
p.hline(10, 13, 11, BLACK); p.vline(10, 8, 11, BLACK); p.hline(10, 12, 8, BLACK); p.next()
p.rect(1, 4, 14, 11, BLACK, WHITE); p.vline(4, 6, 9, BLACK); p.next()  # edit with a caret
p.rect(1, 3, 14, 13, DKGREY); p.hline(3, 8, 3, GREY); p.hline(4, 7, 3, BLACK); p.next()  # group box
p.raised(1, 3, 14, 12); p.hline(5, 10, 7, BLACK); p.next()         # push button
p.rect(3, 3, 12, 12, BLACK, WHITE)                                 # check box
for i, (x, y) in enumerate([(5, 7), (6, 8), (7, 9), (8, 8), (9, 7), (10, 6)]):
    p.at(x, y, BLACK); p.at(x, y - 1, BLACK)
p.next()
for y in range(3, 13):                                             # radio button
    for x in range(2, 14):
        d = (x - 7.5) ** 2 + (y - 7.5) ** 2
        if 16 <= d <= 30: p.at(x, y, BLACK)
        elif d < 16: p.at(x, y, WHITE)
        if d < 4: p.at(x, y, BLACK)
p.next()
p.rect(1, 1, 14, 13, BLACK, WHITE)                                 # list box
for y in (3, 6, 9): p.hline(3, 10, y, NAVY)
p.next()
p.rect(1, 2, 14, 6, BLACK, WHITE); p.raised(10, 3, 13, 5); p.rect(1, 7, 10, 13, BLACK, WHITE)  # combo box
p.hline(3, 8, 9, NAVY); p.hline(3, 8, 11, NAVY); p.next()
p.rect(5, 0, 10, 14, DKGREY, GREY); p.raised(5, 0, 10, 3); p.raised(5, 11, 10, 14); p.raised(5, 5, 10, 8); p.next()  # vertical
p.rect(0, 5, 15, 10, DKGREY, GREY); p.raised(0, 5, 3, 10); p.raised(12, 5, 15, 10); p.raised(6, 5, 9, 10); p.next()  # horizontal
p.rect(2, 2, 13, 12, BLACK, TEAL)                                  # animate (a film strip)
for y in (3, 11):
    for x in range(3, 13, 2): p.at(x, y, WHITE)
p.next()
p.rect(1, 5, 14, 13, BLACK, GREY); p.rect(1, 2, 6, 5, BLACK, GREY); p.rect(6, 3, 11, 5, BLACK, GREY); p.next()  # tab
p.vline(3, 2, 12, DKGREY)                                          # tree view
for y in (2, 7, 12): p.hline(3, 6, y, DKGREY); p.rect(7, y - 1, 12, y + 1, NAVY, CYAN)
p.next()
for (x, y) in [(2, 2), (9, 2), (2, 9), (9, 9)]: p.rect(x, y, x + 4, y + 3, NAVY, CYAN)  # list view
p.next()
p.rect(1, 4, 14, 11, BLACK, WHITE)                                 # hot key: "C+"
p.hline(4, 6, 6, BLACK); p.vline(3, 7, 8, BLACK); p.hline(4, 6, 9, BLACK); p.hline(9, 12, 7, BLACK); p.vline(10, 6, 9, BLACK); p.next()
p.hline(1, 14, 8, DKGREY); p.hline(1, 14, 9, WHITE); p.raised(6, 3, 9, 12)  # track bar
for x in (1, 4, 11, 14): p.at(x, 14, BLACK)
p.next()
p.rect(1, 4, 14, 11, DKGREY, WHITE)                                # progress
for x in (3, 6, 9): p.rect(x, 6, x + 1, 9, NAVY, NAVY)
p.next()
p.raised(4, 1, 11, 6); p.raised(4, 8, 11, 13)                      # up-down
p.hline(7, 8, 3, BLACK); p.hline(6, 9, 4, BLACK); p.hline(6, 9, 10, BLACK); p.hline(7, 8, 11, BLACK); p.next()
p.rect(2, 2, 13, 12, BLACK, WHITE)                                 # user control: a face
p.at(5, 5, BLACK); p.at(10, 5, BLACK); p.hline(5, 10, 9, BLACK); p.at(4, 8, BLACK); p.at(11, 8, BLACK)
p.save("palette.bmp")

t = Strip(19)
for flip in (False, True):                                         # undo, redo
    pts = [(3, 6), (4, 5), (5, 4), (6, 4), (7, 4), (8, 4), (9, 5), (10, 6), (11, 7), (11, 8), (11, 9), (10, 10)]
    for x, y in pts: t.at(15 - x if flip else x, y, NAVY); t.at(15 - x if flip else x, y + 1, NAVY)
    for i in range(4):  # the arrow head
        x = 3 + i - 2
        t.vline(15 - x if flip else x, 9 - i, 9 + i - 3 if i >= 3 else 9, NAVY)
    t.next()
for (x, y) in [(4, 10), (11, 10)]: t.rect(x - 2, y - 2, x + 2, y + 2, BLACK)  # cut
t.vline(6, 1, 8, BLACK); t.vline(9, 1, 8, BLACK); t.next()
t.rect(1, 1, 8, 10, BLACK, WHITE); t.rect(6, 4, 13, 13, BLACK, WHITE); t.next()  # copy
t.rect(2, 2, 11, 13, BLACK, OLIVE); t.rect(5, 1, 8, 3, BLACK, GREY); t.rect(7, 6, 14, 14, BLACK, WHITE); t.next()  # paste
t.rect(1, 2, 14, 12, BLACK, GREY); t.hline(2, 13, 3, NAVY); t.hline(2, 13, 4, NAVY)  # test: a dialog with a switch
t.vline(7, 6, 10, DKGREEN); t.vline(8, 6, 10, DKGREEN); t.next()
for side in ("left", "right", "top", "bottom"):                    # the four alignments
    if side in ("left", "right"):
        x = 2 if side == "left" else 13
        t.vline(x, 1, 13, BLACK)
        t.rect(3 if side == "left" else 6, 3, 3 + 6 if side == "left" else 12, 5, NAVY, CYAN)
        t.rect(3 if side == "left" else 9, 8, 3 + 3 if side == "left" else 12, 11, NAVY, CYAN)
    else:
        y = 1 if side == "top" else 13
        t.hline(1, 14, y, BLACK)
        t.rect(3, 2 if side == "top" else 6, 5, 2 + 8 if side == "top" else 12, NAVY, CYAN)
        t.rect(8, 2 if side == "top" else 9, 11, 2 + 4 if side == "top" else 12, NAVY, CYAN)
    t.next()
t.hline(0, 15, 7, RED); t.rect(3, 3, 12, 11, NAVY, CYAN); t.hline(0, 15, 7, RED); t.next()   # centre vertically
t.vline(7, 0, 14, RED); t.rect(3, 3, 12, 11, NAVY, CYAN); t.vline(7, 0, 14, RED); t.next()  # centre horizontally
for y in (1, 6, 11): t.rect(3, y, 12, y + 2, NAVY, CYAN)           # space down
t.next()
for x in (1, 6, 11): t.rect(x, 4, x + 3, 10, NAVY, CYAN)           # space across
t.next()
t.rect(2, 2, 6, 13, NAVY, CYAN); t.rect(9, 2, 13, 13, NAVY, CYAN); t.next()  # same height
t.rect(2, 2, 13, 5, NAVY, CYAN); t.rect(2, 8, 13, 12, NAVY, CYAN); t.next()  # same width
t.rect(2, 2, 7, 7, NAVY, CYAN); t.rect(8, 8, 13, 13, NAVY, CYAN); t.next()   # same size
for y in range(1, 15, 3):                                          # grid
    for x in range(1, 16, 3): t.at(x, y, BLACK)
t.next()
t.rect(1, 2, 14, 12, BLACK, WHITE); t.rect(2, 3, 6, 6, BLACK, YELLOW); t.at(4, 4, BLACK); t.at(4, 5, BLACK)  # tab order: "1"
t.rect(8, 7, 12, 10, BLACK, YELLOW); t.hline(9, 11, 8, BLACK); t.hline(9, 11, 9, BLACK)
t.save("toolbar.bmp")

c = Strip(1)
c.raised(1, 1, 14, 13)
for y in range(2, 13):
    for x in range(2, 14):
        d = (x - 7.5) ** 2 + (y - 7.0) ** 2
        if 12 <= d <= 22: c.at(x, y, BLACK)
        elif d < 12: c.at(x, y, WHITE)
for (x, y) in [(8, 6), (9, 5), (10, 4)]: c.at(x, y, RED)    # the dial's pointer
c.at(7, 7, RED); c.at(8, 7, RED)
c.save("custom.bmp")


# The icon picture's stand-in image: a framed landscape (sky, sun, two hills) on grey.
def picture_pixel(x, y):
    if x in (2, 29) or y in (2, 29):
        return PALETTE[BLACK]
    if not (2 < x < 29 and 2 < y < 29):
        return PALETTE[GREY]
    if (x - 21) ** 2 + (y - 10) ** 2 <= 9:
        return PALETTE[YELLOW]
    if y > 28 - min(abs(x - 11), 9) - 6 or y > 28 - min(abs(x - 22), 7) - 3:
        return PALETTE[DKGREEN]
    return PALETTE[CYAN]


pictures.ico("picture.ico", 32, 32, picture_pixel)
