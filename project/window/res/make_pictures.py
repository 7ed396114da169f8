#!/usr/bin/env python3
"""Draws the project window's own pictures: the row pictures of its two lists, the caption
buttons its frame hands to the frame painter (close, minimize, maximize and restore, each up and
pressed, in the newer look and in the older one) and the context-help cursor (an arrow with a
question mark). Run it in this folder; the files it writes are kept in the tree and compiled into
the project manager's resources."""
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', '..', '..', 'scripts'))
import pictures  # noqa: E402

FACE = (192, 192, 192)
WHITE = (255, 255, 255)
SHADOW = (128, 128, 128)
BLACK = (0, 0, 0)


bmp = pictures.bmp


def button(w, h, glyph, down):
    """A raised face (sunk when down) with the glyph's pixels in black, moved one pixel down and
    right when pressed."""
    shift = 1 if down else 0

    def pixel(x, y):
        if x == w - 1 or y == h - 1:
            return WHITE if down else BLACK
        if x == 0 or y == 0:
            return BLACK if down else WHITE
        if not down and (x == w - 2 or y == h - 2):
            return SHADOW
        if down and (x == 1 or y == 1):
            return SHADOW
        return BLACK if glyph(x - shift, y - shift) else FACE

    return pixel


# The newer look: 12 by 10 buttons below the caption's top edge.
NW, NH = 12, 10


def n_close(x, y):
    return 2 <= y <= 7 and x in (y, y + 1, 9 - y, 10 - y)


def n_minimize(x, y):
    return 3 <= x <= 7 and 6 <= y <= 7


def n_maximize(x, y):
    inside = 2 <= x <= 8 and 1 <= y <= 7
    return inside and (x in (2, 8) or y in (1, 2, 7))


def n_restore(x, y):
    back = 4 <= x <= 8 and 1 <= y <= 4 and (x in (4, 8) or y in (1, 2, 4))
    front = 2 <= x <= 6 and 4 <= y <= 7 and (x in (2, 6) or y in (4, 7))
    inner = 3 <= x <= 5 and 5 <= y <= 6
    return (back and not (2 <= x <= 6 and 4 <= y <= 7)) or (front and not inner) or (back and y == 4 and x > 6)


# The older look: 12 by 12 buttons filling the caption's height.
OW, OH = 12, 12


def o_bar(x, y):
    return 2 <= x <= 8 and y == 5


def o_down(x, y):
    return 2 <= y <= 6 and abs(x - 5) <= 6 - y and y >= 3


def o_up(x, y):
    return 3 <= y <= 6 and abs(x - 5) <= y - 3


def o_both(x, y):
    return (1 <= y <= 4 and abs(x - 5) <= y - 1) or (5 <= y <= 8 and abs(x - 5) <= 8 - y)


# (resource id, look, glyph, pressed): the frame sets these for the close, minimize, maximize and
# restore buttons, state 1 up and state 2 pressed.
PICTURES = (
    (126, 'new', n_close, False), (130, 'new', n_close, True),
    (127, 'new', n_minimize, False), (131, 'new', n_minimize, True),
    (128, 'new', n_maximize, False), (132, 'new', n_maximize, True),
    (129, 'new', n_restore, False), (133, 'new', n_restore, True),
    (124, 'old', o_bar, False), (123, 'old', o_bar, True),
    (104, 'old', o_down, False), (107, 'old', o_down, True),
    (105, 'old', o_up, False), (108, 'old', o_up, True),
    (106, 'old', o_both, False), (109, 'old', o_both, True),
)

for number, look, glyph, down in PICTURES:
    w, h = (NW, NH) if look == 'new' else (OW, OH)
    bmp(f'button{number}.bmp', w, h, button(w, h, glyph, down))


# The context-help cursor, 32 by 32, hot spot at the arrow's tip: white shapes outlined in black.
ARROW = [
    '........',
    '.X......',
    '.XX.....',
    '.XXX....',
    '.XXXX...',
    '.XXXXX..',
    '.XXXXXX.',
    '.XXXXXXX',
    '.XXXXXXXX',
    '.XXXXX...',
    '.XX.XX...',
    '.X...XX..',
    '.....XX..',
    '......XX.',
    '......XX.',
]


def arrow(x, y):
    return 0 <= y < len(ARROW) and 0 <= x < len(ARROW[y]) and ARROW[y][x] == 'X'


QUESTION = [
    '..XXXX..',
    '.XX..XX.',
    '.XX..XX.',
    '.....XX.',
    '....XX..',
    '...XX...',
    '...XX...',
    '........',
    '...XX...',
    '...XX...',
]


def question(x, y):
    qx, qy = x - 14, y - 1
    return 0 <= qy < len(QUESTION) and 0 <= qx < 8 and QUESTION[qy][qx] == 'X'


def white(x, y):
    return 0 <= x < 32 and 0 <= y < 32 and (arrow(x, y) or question(x, y))


def black(x, y):
    if white(x, y):
        return False
    return any(white(x + dx, y + dy) for dx in (-1, 0, 1) for dy in (-1, 0, 1))


pictures.cursor('helpcursor.cur', (0, 0), white, black)


# The row pictures: a strip of equal cells, numbered row by row. Pure magenta is the transparent
# colour (the strip's top-left pixel); the lists draw it in their background colour.
CLEAR = (255, 0, 255)
BLUE = (0, 0, 128)
GREEN = (0, 128, 0)
RED = (192, 0, 0)
YELLOW = (224, 192, 0)


def strip(name, columns, rows, w, h, cell):
    def pixel(x, y):
        return cell(y // h * columns + x // w, x % w, y % h)
    bmp(name, columns * w, rows * h, pixel)


def page(x, y, ink=BLACK):
    """A sheet 10 by 14 with its upper right corner folded; None outside it."""
    if not (4 <= x <= 13 and 1 <= y <= 14) or x - 10 > y - 1 + 0:
        return None
    if x - 10 == y - 1 or x == 4 or y == 14 or x == 13 or y == 1:
        return ink
    if x == 10 and y <= 4 or y == 4 and x >= 10:
        return ink
    return WHITE


def file_cell(index, x, y):
    # 0 a file; 1 a dependency found by the parser or the compiler (grey); 2 a module of the
    # debugged program (blue lines); 4 a module the debugger reports on (green arrow); 3 and 5 the
    # same with the module's mark (red dot); 10 the main class or page (yellow diamond); the other
    # cells are files.
    base = page(x, y, SHADOW if index == 1 else BLACK)
    if base is None:
        if index in (4, 5) and 0 <= x <= 4 and 6 <= y <= 10 and abs(y - 8) <= x - 0 and x <= 3:
            return GREEN
        return CLEAR
    if base == WHITE:
        if index in (2, 3, 4, 5) and y in (6, 8, 10, 12) and 6 <= x <= 11:
            return BLUE
        if index == 1 and y in (7, 10) and 6 <= x <= 11 and x % 2 == 0:
            return SHADOW
        if index in (3, 5) and (x - 11) ** 2 + (y - 11) ** 2 <= 2:
            return RED
        if index == 10 and abs(x - 8) + abs(y - 9) <= 3:
            return YELLOW
    return base


def tree_cell(index, x, y):
    # Projects: a folder of 14 by 11, closed (1, the picture of a project) or open (3, the
    # selected or expanded one); the other cells are closed ones.
    opened = index in (2, 3)
    if not (1 <= x <= 14 and 1 <= y <= 11):
        return CLEAR
    if y <= 2:
        return (BLACK if y == 1 or x in (1, 6) else YELLOW) if x <= 6 else CLEAR
    if opened and y >= 5:
        shift = (11 - y) // 2
        if x < 1 + shift or x > 14:
            return CLEAR
        return BLACK if y in (5, 11) or x in (1 + shift, 14) else YELLOW
    return BLACK if y in (3, 11) or x in (1, 14) else YELLOW


strip('rowfiles.bmp', 4, 4, 18, 16, file_cell)
strip('rowprojects.bmp', 2, 3, 16, 13, tree_cell)


# The tree's connector lines and boxes: an 8 by 8 dotted pattern (every other pixel grey, on
# white), made into a pattern brush.
bmp('dots125.bmp', 8, 8, lambda x, y: SHADOW if (x + y) % 2 == 0 else WHITE)
