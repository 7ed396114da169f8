#!/usr/bin/env python3
"""Writes the table editors' tool bar images (16 x 15 buttons drawn in the standard 16 colours,
one image per editor with its buttons in tool-bar order; separators take no button) and the menu
outline's icons (closed popup, the flash while a popup opens or closes, open popup, leaf). Run
from this folder."""
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', '..', '..', 'scripts'))
import pictures  # noqa: E402

BLACK, DKRED, DKBLUE, GREY, DKGREY, RED, YELLOW, WHITE, BLUE = 0, 1, 4, 7, 8, 9, 11, 15, 12
PALETTE = [(0, 0, 0), (128, 0, 0), (0, 128, 0), (128, 128, 0), (0, 0, 128), (128, 0, 128), (0, 128, 128),
           (192, 192, 192), (128, 128, 128), (255, 0, 0), (0, 255, 0), (255, 255, 0), (0, 0, 255),
           (255, 0, 255), (0, 255, 255), (255, 255, 255)]


class Button:
    def __init__(self):
        self.px = [[GREY] * 16 for _ in range(15)]

    def dot(self, x, y, c):
        if 0 <= x < 16 and 0 <= y < 15:
            self.px[y][x] = c

    def line(self, x0, y0, x1, y1, c):
        n = max(abs(x1 - x0), abs(y1 - y0), 1)
        for i in range(n + 1):
            self.dot(x0 + (x1 - x0) * i // n, y0 + (y1 - y0) * i // n, c)

    def rect(self, x0, y0, x1, y1, c, fill=None):
        for y in range(y0, y1 + 1):
            for x in range(x0, x1 + 1):
                if x in (x0, x1) or y in (y0, y1):
                    self.dot(x, y, c)
                elif fill is not None:
                    self.dot(x, y, fill)


def undo(b, mirror=False):
    pts = [(4, 6), (5, 5), (6, 4), (8, 4), (10, 5), (11, 6), (12, 8), (12, 10), (11, 11)]
    fx = (lambda x: 15 - x) if mirror else (lambda x: x)
    for (x0, y0), (x1, y1) in zip(pts, pts[1:]):
        b.line(fx(x0), y0, fx(x1), y1, DKBLUE)
    for i in range(4):
        b.line(fx(2 + i), 6, fx(2 + i), 6, DKBLUE)
    b.line(fx(2), 6, fx(5), 3, DKBLUE)
    b.line(fx(2), 6, fx(5), 9, DKBLUE)


# The other glyphs as their strokes: ("line", x0, y0, x1, y1, colour), ("rect", x0, y0, x1, y1,
# colour, fill) and ("sheet", x, y, w, h) (a white sheet with a black edge).
SHEET = ("sheet", 2, 1, 10, 12)
GLYPHS = {
    "cut": [("line", 5, 1, 9, 8, BLACK), ("line", 10, 1, 6, 8, BLACK), ("rect", 3, 9, 6, 12, DKBLUE, None),
            ("rect", 9, 9, 12, 12, DKBLUE, None)],
    "copy": [("sheet", 2, 1, 7, 8), ("sheet", 7, 5, 7, 8), ("line", 9, 8, 12, 8, DKBLUE), ("line", 9, 10, 12, 10, DKBLUE)],
    "paste": [("rect", 2, 2, 11, 13, BLACK, YELLOW), ("rect", 5, 1, 8, 3, BLACK, DKGREY), ("sheet", 7, 6, 7, 8)],
    "new_row": [SHEET] + [("line", 4, y, 10, y, DKBLUE) for y in (4, 6, 8, 10)] +
               [("line", 12, 9, 12, 13, RED), ("line", 10, 11, 14, 11, RED)],
    "delete": [("line", 3, 3, 12, 12, RED), ("line", 4, 3, 13, 12, RED), ("line", 12, 3, 3, 12, RED),
               ("line", 13, 3, 4, 12, RED)],
    "find": [("rect", 2, 2, 8, 8, BLACK, WHITE), ("line", 8, 8, 13, 13, BLACK), ("line", 9, 8, 14, 13, BLACK)],
    "new_popup": [SHEET, ("line", 4, 4, 10, 4, DKBLUE), ("line", 8, 7, 8, 11, BLACK), ("line", 9, 8, 9, 10, BLACK),
                  ("line", 4, 9, 7, 9, DKBLUE)],
    "new_separator": [SHEET, ("line", 4, 4, 10, 4, DKBLUE), ("line", 3, 7, 11, 7, BLACK),
                      ("line", 4, 10, 10, 10, DKBLUE)],
    "key": [("rect", 2, 4, 6, 8, BLACK, YELLOW), ("line", 7, 6, 13, 6, BLACK), ("line", 11, 7, 11, 9, BLACK),
            ("line", 13, 7, 13, 9, BLACK)],
    "block": [("rect", 2, 2, 13, 12, BLACK, WHITE), ("line", 2, 5, 13, 5, BLACK)] +
             [("line", 4, y, 11, y, DKBLUE) for y in (7, 9, 11)],
    "plus": [("line", 13, 9, 13, 13, RED), ("line", 11, 11, 15, 11, RED)],
    "cross": [("line", 10, 9, 14, 13, RED), ("line", 14, 9, 10, 13, RED)],
}


def glyph(*names):
    def draw(b):
        for name in names:
            for stroke in GLYPHS[name]:
                if stroke[0] == "line":
                    b.line(*stroke[1:])
                elif stroke[0] == "rect":
                    b.rect(*stroke[1:])
                else:
                    x, y, w, h = stroke[1:]
                    b.rect(x, y, x + w, y + h, BLACK, WHITE)
    return draw


EDIT = [undo, lambda b: undo(b, True), glyph("cut"), glyph("copy"), glyph("paste")]
IMAGES = {
    "phrasebook.bmp": EDIT + [glyph("new_row"), glyph("delete"), glyph("find")],
    "keyring.bmp": EDIT + [glyph("key", "plus"), glyph("key", "cross")],
    "trellis.bmp": EDIT + [glyph("new_row"), glyph("new_popup"), glyph("new_separator")],
    "stamper.bmp": EDIT + [glyph("block", "plus"), glyph("block", "cross")],
    "nibbler.bmp": EDIT[:2],
}


def write(name, drawers):
    buttons = []
    for draw in drawers:
        b = Button()
        draw(b)
        buttons.append(b)
    pictures.bmp(name, 16 * len(buttons), 15, lambda x, y: PALETTE[buttons[x // 16].px[y][x % 16]])


def write_icon(name, draw):
    b = Button()
    draw(b)
    pictures.ico(name, 16, 16, lambda x, y: PALETTE[b.px[y][x]] if y < 15 else PALETTE[WHITE])


for name, drawers in IMAGES.items():
    write(name, drawers)

# The outline's icons on the window colour: a box with "+" or "-" for popups, an empty box for the
# flash, a point for leaves.
BOX = [("rect", 3, 2, 12, 11, BLACK, WHITE)]
MINUS = [("line", 5, 6, 9, 6, BLACK)]
PLUS = MINUS + [("line", 7, 4, 7, 8, BLACK)]
GLYPHS.update({"box": BOX, "minus": MINUS, "plus_sign": PLUS, "point": [("rect", 6, 5, 9, 8, BLACK, BLACK)]})


def on_white(*names):
    def draw(b):
        b.rect(0, 0, 15, 14, WHITE, WHITE)
        glyph(*names)(b)
    return draw


write_icon("outline_closed.ico", on_white("box", "plus_sign"))
write_icon("outline_flash.ico", on_white("box"))
write_icon("outline_open.ico", on_white("box", "minus"))
write_icon("outline_leaf.ico", on_white("point"))
