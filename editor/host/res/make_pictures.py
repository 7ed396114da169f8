#!/usr/bin/env python3
"""Draws the editor library's pictures: the popup frames' caption buttons (three-dimensional and
older look), the tool-bar button strips, the frame icons and the edit panes' drag cursors. Run it in this folder; the files it
writes are kept in the tree and compiled into the library's resources."""
import os
import struct
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', '..', '..', 'scripts'))
import pictures  # noqa: E402

GREY, WHITE, DARK, BLACK = (192, 192, 192), (255, 255, 255), (128, 128, 128), (0, 0, 0)


bmp = pictures.bmp


ico = pictures.ico


def button(w, h, down, glyph, flat):
    def pixel(x, y):
        if not flat:
            light, shade = (DARK, WHITE) if down else (WHITE, DARK)
            if x == w - 1 or y == h - 1:
                return BLACK if not down else WHITE
            if x == 0 or y == 0:
                return light
            if x == w - 2 or y == h - 2:
                return shade
        gx, gy = (x - 1, y - 1) if down else (x, y)
        return BLACK if glyph(gx, gy) else GREY
    return pixel


W, H = 12, 11


def g_system(x, y):
    return 3 <= x <= 8 and y == 5


def g_min(x, y):
    return 4 <= y <= 6 and abs(x - 5.5) <= (6 - y) + 0.5 and y >= 4


def g_max(x, y):
    return 3 <= y <= 6 and abs(x - 5.5) <= (y - 3) + 0.5


def g_restore(x, y):
    return (1 <= y <= 3 and abs(x - 5.5) <= (y - 1) + 0.5) or (6 <= y <= 8 and abs(x - 5.5) <= (8 - y) + 0.5)


for base, flat in ((416, False), (406, True)):
    bmp('bmp%d.bmp' % base, W, H, button(W, H, False, g_system, flat))
    bmp('bmp%d.bmp' % (base + 1), W, H, button(W, H, True, g_system, flat))
for up, glyph in ((410, g_min), (411, g_max), (412, g_restore)):
    bmp('bmp%d.bmp' % up, W, H, button(W, H, False, glyph, False))
    bmp('bmp%d.bmp' % (up + 3), W, H, button(W, H, True, glyph, False))
    bmp('bmp%d.bmp' % (up - 10), W, H, button(W, H, False, glyph, True))
    bmp('bmp%d.bmp' % (up - 7), W, H, button(W, H, True, glyph, True))


# Tool-bar strips: 16 x 15 images side by side, one simple picture each.
def strip(name, glyphs):
    def pixel(x, y):
        return glyphs[x // 16](x % 16, y)
    bmp(name, 16 * len(glyphs), 15, pixel)


def page(x, y):
    if 3 <= x <= 12 and 1 <= y <= 13:
        return BLACK if x in (3, 12) or y in (1, 13) else WHITE
    return GREY


def folder(x, y):
    if 1 <= x <= 14 and 4 <= y <= 12:
        return (128, 128, 0) if x in (1, 14) or y in (4, 12) else (255, 255, 0)
    return GREY


def disk(x, y):
    if 2 <= x <= 13 and 2 <= y <= 13:
        return WHITE if 5 <= x <= 10 and 3 <= y <= 6 else (0, 0, 128)
    return GREY


def scissors(x, y):
    return BLACK if (abs(x - y) <= 0 or abs(x + y - 15) <= 0) and 3 <= y <= 12 else GREY


def copy(x, y):
    if (2 <= x <= 8 and 2 <= y <= 9) or (7 <= x <= 13 and 6 <= y <= 13):
        return BLACK if x in (2, 8, 7, 13) or y in (2, 9, 6, 13) else WHITE
    return GREY


def paste(x, y):
    if 3 <= x <= 12 and 3 <= y <= 13:
        return (128, 64, 0) if x in (3, 12) or y in (3, 13) else (255, 255, 192)
    return GREY


def printer(x, y):
    if 2 <= x <= 13 and 6 <= y <= 11:
        return DARK
    if 4 <= x <= 11 and 2 <= y <= 13:
        return WHITE
    return GREY


def find(x, y):
    d = (x - 6) ** 2 + (y - 6) ** 2
    if 9 <= d <= 20:
        return BLACK
    if x >= 9 and y >= 9 and abs(x - y) <= 1:
        return BLACK
    return GREY


def arrow(right):
    def g(x, y):
        xx = 15 - x if right else x
        return BLACK if 3 <= xx <= 12 and abs(y - 7) <= (xx - 3) // 2 and xx >= 5 else GREY
    return g


def play(x, y):
    return (0, 128, 0) if 4 <= x <= 12 and abs(y - 7) <= (x - 4) // 2 + 0 and x <= 11 else GREY


def refine(x, y):
    return BLACK if 3 <= y <= 12 and abs(x - 7.5) <= (12 - y) * 0.6 + 0.5 else GREY


def update(x, y):
    # Two stacked pages with an arrow round them: everything brought up to date.
    if 5 <= x <= 12 and 4 <= y <= 13:
        return BLACK if x in (5, 12) or y in (4, 13) else WHITE
    return (0, 128, 0) if (y == 2 and 3 <= x <= 10) or (x == 2 and 2 <= y <= 9) or (x == 1 and y == 8) or (x == 3 and y == 8) else GREY


def helpmark(x, y):
    # A question mark.
    mark = {(6, 2), (7, 2), (8, 2), (9, 2), (5, 3), (10, 3), (10, 4), (10, 5), (9, 6), (8, 7), (7, 8), (7, 9), (7, 12), (7, 13),
            (8, 12), (8, 13), (8, 8), (8, 9)}
    return (0, 0, 128) if (x, y) in mark else GREY


strip('tb6011.bmp', [page, folder, disk, scissors, copy, paste, printer, find, arrow(False), arrow(True), play])
strip('tb6013.bmp', [refine, page])
strip('tb6004.bmp', [page, folder, disk, update, helpmark])


def box(x0, y0, x1, y1, x, y):
    return x0 <= x <= x1 and y0 <= y <= y1 and (x in (x0, x1) or y in (y0, y1))


def addtop(x, y):
    if box(3, 7, 12, 13, x, y):
        return BLACK
    return (0, 0, 128) if 2 <= y <= 5 and abs(x - 7.5) <= (y - 1) * 0.8 else GREY


def addderived(x, y):
    if box(4, 1, 11, 5, x, y) or box(4, 9, 11, 13, x, y) or (x == 7 and 5 <= y <= 9):
        return BLACK
    return GREY


def addclass(x, y):
    if box(1, 4, 10, 12, x, y):
        return BLACK
    return (0, 128, 0) if (x == 12 and 1 <= y <= 5) or (y == 3 and 10 <= x <= 14) else GREY


def connect(x, y):
    if box(1, 1, 6, 5, x, y) or box(9, 9, 14, 13, x, y):
        return BLACK
    return (128, 0, 0) if 5 <= x <= 10 and abs(x - y) <= 0 else GREY


strip('tb6001.bmp', [scissors, copy, paste, addtop, addderived, addclass, connect, play])
strip('tb6002.bmp', [addtop, addderived, connect, printer, play])


def icon(colour):
    def pixel(x, y):
        if 3 <= x <= 28 and 2 <= y <= 29:
            if x in (3, 28) or y in (2, 29):
                return BLACK
            if y <= 7:
                return colour
            if 6 <= x <= 25 and y % 4 == 0:
                return DARK
            return WHITE
        return GREY
    return pixel


ico('text.ico', 32, 32, icon((0, 0, 128)))
ico('frame.ico', 32, 32, icon((128, 0, 0)))
ico('classframe.ico', 32, 32, icon((0, 128, 0)))
ico('boxes.ico', 32, 32, icon((128, 0, 128)))
ico('errors.ico', 32, 32, icon((192, 0, 0)))
ico('member.ico', 32, 32, icon((0, 128, 128)))
ico('project.ico', 32, 32, icon((128, 128, 0)))


# The launcher's big buttons: 46 x 42 images, the small pictures drawn three times larger.
def big(glyph):
    def g(x, y):
        return glyph(min(15, x // 3), min(14, y // 3))
    return g


def bigstrip(name, glyphs):
    def pixel(x, y):
        return glyphs[x // 46](x % 46 if x % 46 < 46 else 45, y)
    bmp(name, 46 * len(glyphs), 42, pixel)


def project(x, y):
    return (0, 0, 128) if (2 <= x <= 13 and y in (2, 7, 12)) or (x in (2, 13) and 2 <= y <= 12) else GREY


def hierarchy(x, y):
    if (6 <= x <= 9 and 1 <= y <= 4) or (1 <= x <= 4 and 10 <= y <= 13) or (11 <= x <= 14 and 10 <= y <= 13):
        return (128, 0, 0)
    if (x == 7 and 4 <= y <= 7) or (y == 7 and 2 <= x <= 12) or (x in (2, 12) and 7 <= y <= 10):
        return BLACK
    return GREY


def classes(x, y):
    if 2 <= x <= 13 and 2 <= y <= 12:
        return (0, 128, 0) if y <= 4 else (WHITE if not (x in (2, 13) or y == 12) else BLACK)
    return GREY


def errors(x, y):
    if 3 <= x <= 12 and 2 <= y <= 13:
        return (255, 0, 0) if y in (4, 7, 10) and 5 <= x <= 10 else WHITE
    return GREY


bigstrip('tb6005.bmp', [big(project), big(classes), big(hierarchy), big(page), big(errors), big(find)])


# The about picture: a deep blue field with a lighter band and a small hierarchy drawn on it.
def splash(x, y):
    if y < 4 or y > 235 or x < 4 or x > 335:
        return (0, 0, 64)
    for bx, by in ((150, 30), (90, 90), (210, 90)):
        if bx <= x <= bx + 40 and by <= y <= by + 22:
            return (255, 255, 255) if bx + 2 <= x <= bx + 38 and by + 2 <= y <= by + 20 else (255, 255, 0)
    if (x == 170 and 52 <= y <= 70) or (y == 70 and 110 <= x <= 230) or (x in (110, 230) and 70 <= y <= 90):
        return (255, 255, 0)
    if 150 <= y <= 220:
        return (0, 0, 96 + (y - 150))
    return (0, 0, 128)


bmp('splash.bmp', 340, 240, splash)


# The drag cursors of the edit panes, hot spot at the arrow's tip: text moved (740: the arrow over
# a dotted rectangle), text copied (741: the same with a plus sign), a file and its line dragged
# while debugging (743: the arrow over a page with its lines, one of them marked).
def dotted_box(x, y):
    """The dotted rectangle: 1 for a black dot, 2 for a white one, 0 off its frame."""
    if 8 <= x <= 24 and 16 <= y <= 26 and (x in (8, 24) or y in (16, 26)):
        return 1 if (x + y) % 2 == 0 else 2
    return 0


def plus_box(x, y):
    """The plus sign on a white square: 1 black, 2 white, 0 outside."""
    if not (19 <= x <= 29 and 21 <= y <= 31):
        return 0
    if x in (19, 29) or y in (21, 31) or (x == 24 and 23 <= y <= 29) or (y == 26 and 21 <= x <= 27):
        return 1
    return 2


def page(x, y):
    """The page with its lines, the middle one marked: 1 black, 2 white, 0 outside."""
    if not (9 <= x <= 22 and 15 <= y <= 30):
        return 0
    if x in (9, 22) or y in (15, 30):
        return 1
    if y in (18, 21, 27) and 11 <= x <= 19:
        return 1
    if 23 <= y <= 25 and 11 <= x <= 20:
        return 1
    return 2


def inside_arrow(x, y):
    """The arrow's filling: the '.' cells right of the outline (the tail's rows start with padding)."""
    return pictures.on_arrow(x, y, True) and 'X' in pictures.ARROW[y][:x]


def drag_cursor(name, *parts):
    def white(x, y):
        if inside_arrow(x, y):
            return True
        if pictures.on_arrow(x, y, False):
            return False
        for part in parts:
            v = part(x, y)
            if v:
                return v == 2
        return False

    def black(x, y):
        return pictures.on_arrow(x, y, False) or any(part(x, y) == 1 for part in parts)

    pictures.cursor(name, (0, 0), white, black)


drag_cursor('cur740.cur', dotted_box)
drag_cursor('cur741.cur', plus_box, dotted_box)
drag_cursor('cur743.cur', page)

# The no-drop cursor: a ring with a bar across it, hot spot at its centre.
def no_drop(x, y):
    d = ((x - 15.5) ** 2 + (y - 15.5) ** 2) ** 0.5
    ring = 9.5 <= d <= 12.5
    bar = d < 9.5 and abs((x - 15.5) - (y - 15.5)) <= 1.6
    edge = 8.5 <= d < 9.5 or 12.5 < d <= 13.5 or (d < 9.5 and 1.6 < abs((x - 15.5) - (y - 15.5)) <= 2.6)
    return 1 if ring or bar else (2 if edge else 0)


# The splitter cursors: a double bar with arrows out of it, across (side by side) or up and down
# (stacked), hot spot at the centre.
def split_bars(across):
    def g(x, y):
        u, v = (x, y) if across else (y, x)
        if 14 <= u <= 17 and 6 <= v <= 25:
            return 1 if u in (14, 17) or v in (6, 25) else 2
        for tip, step in ((4, 1), (27, -1)):
            k = (u - tip) * step
            if 0 <= k <= 5 and abs(v - 15.5) <= k + 0.5:
                return 1
            if 5 < k < 10 and 14 <= v <= 17:
                return 1
        return 0
    return g


# The help cursor: the arrow with a question mark beside it.
def question(x, y):
    mark = ['.XXXX.', 'XX..XX', '....XX', '...XX.', '..XX..', '..XX..', '......', '..XX..', '..XX..']
    cx, cy = x - 13, y - 4
    if 0 <= cy < len(mark) and 0 <= cx < 6:
        return 1 if mark[cy][cx] == 'X' else 0
    return 0


# The editor's own cursor (class frame and browser views): the arrow over a small class box.
def class_box(x, y):
    if not (10 <= x <= 24 and 16 <= y <= 27):
        return 0
    if x in (10, 24) or y in (16, 27) or y == 20:
        return 1
    return 2


def plain_cursor(name, hot, glyph):
    pictures.cursor(name, hot, lambda x, y: glyph(x, y) == 2, lambda x, y: glyph(x, y) == 1)


plain_cursor('cur667.cur', (15, 15), no_drop)
plain_cursor('cur668.cur', (15, 15), split_bars(True))
plain_cursor('cur669.cur', (15, 15), split_bars(False))
drag_cursor('cur742.cur', class_box)
drag_cursor('cur800.cur', question)


# The member list's row pictures, 16 x 16 on the transparent grey: a closed and an open folder,
# the public, protected and private member pictures (a green, a yellow and a red diamond, the
# protected one with a key bar, the private one with a padlock) and the access group pictures
# (a folder, closed or open, with the access's diamond on it).
ACCESS = {'public': (0, 160, 0), 'protected': (224, 160, 0), 'private': (200, 0, 0)}


def row_folder(opened):
    def pixel(x, y):
        if opened:
            if 2 <= y <= 4 and 1 <= x <= 6:
                return (128, 128, 0) if y == 2 or x in (1, 6) else (255, 255, 0)
            if 4 <= y <= 13 and 1 <= x <= 14:
                if 7 <= y <= 13 and abs(x - (y - 7) // 2 - 8) <= 6:
                    edge = y in (7, 13) or abs(x - (y - 7) // 2 - 8) == 6
                    return (128, 128, 0) if edge else (255, 255, 128)
                return (128, 128, 0) if x in (1, 14) or y in (4, 13) else (200, 200, 0)
            return GREY
        if 2 <= y <= 4 and 1 <= x <= 6:
            return (128, 128, 0) if y == 2 or x in (1, 6) else (255, 255, 0)
        if 4 <= y <= 13 and 1 <= x <= 14:
            return (128, 128, 0) if x in (1, 14) or y in (4, 13) else (255, 255, 0)
        return GREY
    return pixel


def diamond(colour, cx, cy, r):
    def inside(x, y):
        return abs(x - cx) + abs(y - cy) <= r

    def edge(x, y):
        return abs(x - cx) + abs(y - cy) == r
    return inside, edge, colour


def member_picture(access):
    inside, edge, colour = diamond(ACCESS[access], 7, 7, 6)

    def pixel(x, y):
        if access == 'private' and 9 <= x <= 15 and 9 <= y <= 15:
            # a padlock: its shackle above a black-edged yellow body
            if 9 <= y <= 11 and x in (10, 14) or (y == 9 and 10 <= x <= 14):
                return BLACK
            if 12 <= y <= 15:
                return BLACK if x in (9, 15) or y in (12, 15) else (255, 255, 0)
            return GREY
        if access == 'protected' and 10 <= y <= 12 and 8 <= x <= 15:
            # a key: a ring on a bar
            if x <= 10 or y == 11 or (x in (13, 15) and y == 12):
                return BLACK
            return GREY
        if inside(x, y):
            return BLACK if edge(x, y) else colour
        return GREY
    return pixel


def group_picture(access, opened):
    base = row_folder(opened)
    inside, edge, colour = diamond(ACCESS[access], 11, 11, 4)

    def pixel(x, y):
        if inside(x, y):
            return BLACK if edge(x, y) else colour
        return base(x, y)
    return pixel


bmp('bmp106.bmp', 16, 16, row_folder(False))
bmp('bmp107.bmp', 16, 16, row_folder(True))
for number, access in ((105, 'public'), (104, 'protected'), (103, 'private')):
    bmp('bmp%d.bmp' % number, 16, 16, member_picture(access))
for opened_number, closed_number, access in ((112, 113, 'public'), (111, 110, 'protected'), (109, 108, 'private')):
    bmp('bmp%d.bmp' % opened_number, 16, 16, group_picture(access, True))
    bmp('bmp%d.bmp' % closed_number, 16, 16, group_picture(access, False))
