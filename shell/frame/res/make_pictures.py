#!/usr/bin/env python3
"""Draws the button bitmaps of the Debug, Build and Views toolboxes: for every button and each of
the three button sizes (small 16 x 16, medium 24 x 22, large 34 x 34) a raised face and a pressed
one, with the button's short label in a small pixel font (the Source and Data buttons also get a
marked face), named by size letter, state letter and the button's name ("surestar.bmp"); the drag
cursors of the view kinds ("CSRC": an arrow with the kind's label) and the cursor of a button
dragged out of its toolbox ("rtdrag": an arrow with a cross); and the resource script that lists
them. Run it in this folder; the files it writes are kept in the tree
and compiled into the program's resources."""
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', '..', '..', 'scripts'))
import pictures  # noqa: E402

FACE = (192, 192, 192)
MARKED_FACE = (255, 255, 160)
WHITE = (255, 255, 255)
SHADOW = (128, 128, 128)
BLACK = (0, 0, 0)

# Button name, label, ink colour, marked face.
DEBUG = (128, 0, 0)
BUILD = (0, 0, 128)
VIEWS = (0, 0, 0)
BUTTONS = [
    ('restar', 'RST', DEBUG, False), ('stopdb', 'STP', DEBUG, False), ('tglbpt', 'TGL', DEBUG, False),
    ('setbpt', 'SET', DEBUG, False), ('clrbpt', 'CLR', DEBUG, False), ('gostep', 'IN', DEBUG, False),
    ('goflat', 'OVR', DEBUG, False), ('gobpt', 'GO', DEBUG, False),
    ('compil', 'CMP', BUILD, False), ('make', 'MK', BUILD, False), ('bldall', 'ALL', BUILD, False),
    ('stpbld', 'STP', BUILD, False), ('run', 'RUN', BUILD, False),
    ('src', 'SRC', VIEWS, True), ('prj', 'PRJ', VIEWS, False), ('func', 'FN', VIEWS, False),
    ('call', 'CAL', VIEWS, False), ('data', 'DAT', VIEWS, True), ('insp', 'INS', VIEWS, False),
    ('thrd', 'THR', VIEWS, False), ('trc', 'TRC', VIEWS, False), ('graf', 'GRF', VIEWS, False),
    ('bpt', 'BPT', VIEWS, False), ('wtch', 'WCH', VIEWS, False), ('asm', 'ASM', VIEWS, False),
    ('regs', 'REG', VIEWS, False), ('mem', 'MEM', VIEWS, False), ('outp', 'OUT', VIEWS, False),
    ('cmd', 'CMD', VIEWS, False),
]

# A 3 x 5 font for the small buttons and a 5 x 7 font for the others (rows top down, '#' ink).
SMALL = {
    'A': ['###', '#.#', '###', '#.#', '#.#'], 'B': ['##.', '#.#', '##.', '#.#', '##.'],
    'C': ['###', '#..', '#..', '#..', '###'], 'D': ['##.', '#.#', '#.#', '#.#', '##.'],
    'E': ['###', '#..', '##.', '#..', '###'], 'F': ['###', '#..', '##.', '#..', '#..'],
    'G': ['###', '#..', '#.#', '#.#', '###'], 'H': ['#.#', '#.#', '###', '#.#', '#.#'],
    'I': ['###', '.#.', '.#.', '.#.', '###'], 'J': ['..#', '..#', '..#', '#.#', '###'],
    'K': ['#.#', '#.#', '##.', '#.#', '#.#'], 'L': ['#..', '#..', '#..', '#..', '###'],
    'M': ['#.#', '###', '###', '#.#', '#.#'], 'N': ['##.', '#.#', '#.#', '#.#', '#.#'],
    'O': ['###', '#.#', '#.#', '#.#', '###'], 'P': ['###', '#.#', '###', '#..', '#..'],
    'R': ['##.', '#.#', '##.', '#.#', '#.#'], 'S': ['###', '#..', '###', '..#', '###'],
    'T': ['###', '.#.', '.#.', '.#.', '.#.'], 'U': ['#.#', '#.#', '#.#', '#.#', '###'],
    'V': ['#.#', '#.#', '#.#', '#.#', '.#.'], 'W': ['#.#', '#.#', '###', '###', '#.#'],
    'Y': ['#.#', '#.#', '.#.', '.#.', '.#.'], 'Q': ['###', '#.#', '#.#', '###', '..#'],
}
LARGE = {
    'A': ['.###.', '#...#', '#...#', '#####', '#...#', '#...#', '#...#'],
    'B': ['####.', '#...#', '#...#', '####.', '#...#', '#...#', '####.'],
    'C': ['.###.', '#...#', '#....', '#....', '#....', '#...#', '.###.'],
    'D': ['####.', '#...#', '#...#', '#...#', '#...#', '#...#', '####.'],
    'E': ['#####', '#....', '#....', '####.', '#....', '#....', '#####'],
    'F': ['#####', '#....', '#....', '####.', '#....', '#....', '#....'],
    'G': ['.###.', '#...#', '#....', '#.###', '#...#', '#...#', '.####'],
    'H': ['#...#', '#...#', '#...#', '#####', '#...#', '#...#', '#...#'],
    'I': ['.###.', '..#..', '..#..', '..#..', '..#..', '..#..', '.###.'],
    'J': ['..###', '...#.', '...#.', '...#.', '...#.', '#..#.', '.##..'],
    'K': ['#...#', '#..#.', '#.#..', '##...', '#.#..', '#..#.', '#...#'],
    'L': ['#....', '#....', '#....', '#....', '#....', '#....', '#####'],
    'M': ['#...#', '##.##', '#.#.#', '#.#.#', '#...#', '#...#', '#...#'],
    'N': ['#...#', '##..#', '#.#.#', '#..##', '#...#', '#...#', '#...#'],
    'O': ['.###.', '#...#', '#...#', '#...#', '#...#', '#...#', '.###.'],
    'P': ['####.', '#...#', '#...#', '####.', '#....', '#....', '#....'],
    'R': ['####.', '#...#', '#...#', '####.', '#.#..', '#..#.', '#...#'],
    'S': ['.####', '#....', '#....', '.###.', '....#', '....#', '####.'],
    'T': ['#####', '..#..', '..#..', '..#..', '..#..', '..#..', '..#..'],
    'U': ['#...#', '#...#', '#...#', '#...#', '#...#', '#...#', '.###.'],
    'V': ['#...#', '#...#', '#...#', '#...#', '#...#', '.#.#.', '..#..'],
    'W': ['#...#', '#...#', '#...#', '#.#.#', '#.#.#', '##.##', '#...#'],
}
SIZES = [('s', 16, 16, SMALL), ('m', 24, 22, LARGE), ('l', 34, 34, LARGE)]


def label_ink(text, font, w, h, scale):
    """The set of ink pixels of the label centred in a w x h face."""
    cw = len(font[text[0]][0])
    ch = len(font[text[0]])
    width = (len(text) * (cw + 1) - 1) * scale
    x0 = (w - width) // 2
    y0 = (h - ch * scale) // 2
    ink = set()
    for n, c in enumerate(text):
        for row, line in enumerate(font[c]):
            for col, bit in enumerate(line):
                if bit != '#':
                    continue
                for dy in range(scale):
                    for dx in range(scale):
                        ink.add((x0 + (n * (cw + 1) + col) * scale + dx, y0 + row * scale + dy))
    return ink


def button(w, h, ink, colour, face, down):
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
        return colour if (x - shift, y - shift) in ink else face

    return pixel


# The drag cursor of each view kind: its resource name and label.
CURSORS = [('COUT', 'OUT'), ('CLOG', 'LOG'), ('CMOD', 'MOD'), ('CCAL', 'CAL'), ('CDAT', 'DAT'), ('CSRC', 'SRC'),
           ('CMEM', 'MEM'), ('CASM', 'ASM'), ('CREG', 'REG'), ('CPRC', 'PRC'), ('CCLN', 'CLN'), ('CCHR', 'CHR'),
           ('CHLP', 'HLP'), ('CBPT', 'BPT'), ('CWPT', 'WPT'), ('CTRC', 'TRC'), ('CSPY', 'SPY'), ('CTHR', 'THR'),
           ('CINS', 'INS'), ('CGRA', 'GRA')]

on_arrow = pictures.on_arrow


def drag_cursor(file, label):
    """An arrow (hot spot at its tip) over a small framed card with the label."""
    ink = label_ink(label, SMALL, 15, 9, 1)

    def card(x, y):
        return 12 <= x < 27 and 16 <= y < 25

    def white(x, y):
        return on_arrow(x, y, True) or (card(x, y) and (x - 12, y - 16) not in ink and x not in (12, 26) and y not in (16, 24))

    def black(x, y):
        return on_arrow(x, y, False) or card(x, y)

    pictures.cursor(file, (0, 0), white, black)


def removal_cursor(file):
    """An arrow with a cross beside it: the button goes when it is let go outside the toolbox."""
    def cross(x, y):
        return 14 <= x <= 22 and 16 <= y <= 24 and (x - 14 == y - 16 or x - 14 == 24 - y)

    def white(x, y):
        return on_arrow(x, y, True)

    def black(x, y):
        return on_arrow(x, y, False) or cross(x, y) or cross(x - 1, y)

    pictures.cursor(file, (0, 0), white, black)


def main():
    lines = ['// The toolbox button bitmaps and the drag cursors (made by make_pictures.py in this folder).']
    for name, label in CURSORS:
        file = name.lower() + '.cur'
        drag_cursor(file, label)
        lines.append('%s CURSOR "%s"' % (name, file))
    removal_cursor('rtdrag.cur')
    lines.append('rtdrag CURSOR "rtdrag.cur"')
    for name, text, colour, marked in BUTTONS:
        for letter, w, h, font in SIZES:
            scale = 2 if letter == 'l' and len(text) <= 2 else 1
            ink = label_ink(text, font, w, h, scale)
            states = [('u', FACE, False), ('d', FACE, True)] + ([('m', MARKED_FACE, False)] if marked else [])
            for state, face, down in states:
                file = (letter + state + name + '.bmp').lower()
                pictures.bmp(file, w, h, button(w, h, ink, colour, face, down))
                lines.append('%s BITMAP "%s"' % ((letter + state + name).upper(), file))
    with open('toolboxes.rc', 'w') as f:
        f.write('\n'.join(lines) + '\n')


if __name__ == '__main__':
    main()
