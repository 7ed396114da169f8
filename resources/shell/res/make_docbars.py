#!/usr/bin/env python3
"""Writes the document windows' tool bar images in 4 bits per pixel with the standard 16 colours,
16 x 15 pixels a button: docbar.bmp (bitmap 113: save, undo, redo, cut, copy, paste, resource
IDs, then new bitmap, cursor, dialog, icon, menu, font, string table, accelerator table and
version) and onebar.bmp (bitmap 128: save, undo, redo, resource IDs). Run from this folder."""
import struct

BLACK, MAROON, GREEN, OLIVE, NAVY, PURPLE, TEAL, GREY = range(8)
DKGREY, RED, LIME, YELLOW, BLUE, FUCHSIA, AQUA, WHITE = range(8, 16)
palette = [(0, 0, 0), (128, 0, 0), (0, 128, 0), (128, 128, 0), (0, 0, 128), (128, 0, 128), (0, 128, 128),
           (192, 192, 192), (128, 128, 128), (255, 0, 0), (0, 255, 0), (255, 255, 0), (0, 0, 255),
           (255, 0, 255), (0, 255, 255), (255, 255, 255)]
BW, H = 16, 15


class Button:
    def __init__(self):
        self.px = [[GREY] * BW for _ in range(H)]

    def dot(self, x, y, c):
        if 0 <= x < BW and 0 <= y < H:
            self.px[y][x] = c

    def rect(self, x0, y0, x1, y1, c, fill=None):
        for y in range(y0, y1 + 1):
            for x in range(x0, x1 + 1):
                if x in (x0, x1) or y in (y0, y1):
                    self.dot(x, y, c)
                elif fill is not None:
                    self.dot(x, y, fill)

    def hline(self, x0, x1, y, c):
        for x in range(x0, x1 + 1):
            self.dot(x, y, c)

    def vline(self, x, y0, y1, c):
        for y in range(y0, y1 + 1):
            self.dot(x, y, c)

    def pattern(self, x0, y0, rows, colours):
        for dy, row in enumerate(rows):
            for dx, ch in enumerate(row):
                if ch in colours:
                    self.dot(x0 + dx, y0 + dy, colours[ch])


def save():
    b = Button()
    b.rect(1, 1, 14, 13, BLACK, OLIVE)
    b.rect(4, 1, 11, 6, BLACK, WHITE)
    b.rect(4, 9, 11, 13, BLACK, GREY)
    b.vline(9, 10, 12, BLACK)
    return b


def arrow(back):
    b = Button()
    # A curved arrow: an arc over the top and the head at one end.
    arc = ["  ######  ",
           " #      # ",
           "#        #",
           "#        #",
           "         #",
           "         #",
           "        # "]
    head = ["#####",
            " ### ",
            "  #  "]
    rows = [r[::-1] for r in arc] if back else arc
    b.pattern(3, 2, rows, {"#": NAVY})
    b.pattern(1 if back else 10, 8, head, {"#": NAVY})
    return b


def cut():
    b = Button()
    b.pattern(3, 1, ["#       #",
                     " #     # ",
                     "  #   #  ",
                     "   # #   ",
                     "    #    ",
                     "   # #   ",
                     "  ## ##  ",
                     " #  # #  ",
                     "#   # #  "], {"#": BLACK})
    b.rect(2, 10, 6, 13, NAVY)
    b.rect(9, 10, 13, 13, NAVY)
    return b


def copy():
    b = Button()
    b.rect(1, 1, 8, 9, NAVY, WHITE)
    b.rect(6, 5, 13, 13, NAVY, WHITE)
    for y in (7, 9, 11):
        b.hline(8, 11, y, NAVY)
    return b


def paste():
    b = Button()
    b.rect(1, 2, 10, 13, BLACK, OLIVE)
    b.rect(4, 1, 7, 3, BLACK, GREY)
    b.rect(6, 6, 14, 14, NAVY, WHITE)
    for y in (8, 10, 12):
        b.hline(8, 12, y, NAVY)
    return b


def ids():
    b = Button()
    b.pattern(1, 3, ["### #### ",
                     " #  #   #",
                     " #  #   #",
                     " #  #   #",
                     " #  #   #",
                     " #  #   #",
                     " #  #   #",
                     "### #### "], {"#": BLACK})
    b.pattern(11, 8, ["###", "# #", "# #"], {"#": RED})
    return b


def new_bitmap():
    b = Button()
    b.rect(1, 2, 14, 12, BLACK, AQUA)
    b.pattern(2, 6, ["      ##    ",
                     "     ####   ",
                     "  # ######  ",
                     " ########## ",
                     "############"], {"#": GREEN})
    b.rect(10, 3, 12, 5, YELLOW, YELLOW)
    return b


def new_cursor():
    b = Button()
    b.pattern(3, 0, ["#         ",
                     "##        ",
                     "#.#       ",
                     "#..#      ",
                     "#...#     ",
                     "#....#    ",
                     "#.....#   ",
                     "#......#  ",
                     "#....###  ",
                     "#.#..#    ",
                     "## #..#   ",
                     "#  #..#   ",
                     "    #..#  ",
                     "    ####  "], {"#": BLACK, ".": WHITE})
    return b


def new_dialog():
    b = Button()
    b.rect(0, 1, 15, 13, BLACK, WHITE)
    b.rect(1, 2, 14, 3, NAVY, NAVY)
    b.rect(9, 6, 13, 8, BLACK, GREY)
    b.rect(9, 10, 13, 12, BLACK, GREY)
    b.hline(2, 6, 6, DKGREY)
    b.hline(2, 6, 9, DKGREY)
    return b


def new_icon():
    b = Button()
    b.rect(2, 1, 13, 12, BLACK, YELLOW)
    for (x, y) in [(5, 4), (6, 4), (9, 4), (10, 4), (5, 5), (6, 5), (9, 5), (10, 5)]:
        b.dot(x, y, BLACK)
    b.pattern(4, 8, ["#      #", " #    # ", "  ####  "], {"#": BLACK})
    return b


def new_menu():
    b = Button()
    b.rect(0, 1, 15, 4, BLACK, GREY)
    b.hline(2, 4, 2, BLACK)
    b.hline(7, 9, 2, BLACK)
    b.rect(1, 1, 6, 3, NAVY, NAVY)
    b.rect(1, 4, 9, 13, BLACK, WHITE)
    for y in (6, 8, 10, 12):
        b.hline(3, 7, y, BLACK)
    return b


def new_font():
    b = Button()
    b.pattern(2, 1, ["     ##     ",
                     "     ##     ",
                     "    ####    ",
                     "    #  #    ",
                     "   ##  ##   ",
                     "   #    #   ",
                     "  ########  ",
                     "  #      #  ",
                     " ##      ## ",
                     " #        # ",
                     "###      ###"], {"#": BLACK})
    b.hline(1, 14, 13, RED)
    return b


def new_strings():
    b = Button()
    b.rect(1, 1, 14, 13, BLACK, WHITE)
    for y in (3, 6, 9, 12):
        b.hline(3, 4, y - 1, RED)
        b.hline(3, 4, y, RED)
        b.hline(6, 12, y, BLACK)
    return b


def new_accelerator():
    b = Button()
    b.rect(1, 3, 14, 12, BLACK, WHITE)
    b.rect(2, 4, 13, 10, DKGREY, GREY)
    b.pattern(5, 5, ["  #  ", " # # ", "#####", "#   #"], {"#": BLACK})
    b.hline(2, 13, 11, DKGREY)
    return b


def new_version():
    b = Button()
    b.rect(1, 1, 14, 13, BLACK, WHITE)
    b.pattern(3, 3, ["#     #",
                     "#     #",
                     " #   # ",
                     " #   # ",
                     "  # #  ",
                     "  # #  ",
                     "   #   "], {"#": NAVY})
    b.dot(12, 9, BLACK)
    b.pattern(11, 3, ["#", "#", "#", "#"], {"#": RED})
    return b


def write(name, buttons):
    width = BW * len(buttons)
    rowbytes = ((width * 4 + 31) // 32) * 4
    data = b""
    for y in range(H - 1, -1, -1):
        line = [c for button in buttons for c in button.px[y]]
        row = bytearray((line[x] << 4) | line[x + 1] for x in range(0, width, 2))
        data += bytes(row) + b"\0" * (rowbytes - len(row))
    pal = b"".join(struct.pack("<BBBB", bl, g, r, 0) for (r, g, bl) in palette)
    header = struct.pack("<IiiHHIIiiII", 40, width, H, 1, 4, 0, len(data), 2835, 2835, 16, 0)
    offset = 14 + len(header) + len(pal)
    with open(name, "wb") as f:
        f.write(b"BM" + struct.pack("<IHHI", offset + len(data), 0, 0, offset) + header + pal + data)


write("docbar.bmp", [save(), arrow(True), arrow(False), cut(), copy(), paste(), ids(), new_bitmap(), new_cursor(),
                     new_dialog(), new_icon(), new_menu(), new_font(), new_strings(), new_accelerator(), new_version()])
write("onebar.bmp", [save(), arrow(True), arrow(False), ids()])
