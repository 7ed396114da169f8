#!/usr/bin/env python3
"""Draws the eight 19 x 16 pictures of the class browser's hierarchy lines: a closed and an open
form for data members (a blue square), methods (a red diamond), classes (a green box) and virtual
classes (a green box with a dashed frame); the open form has a small open triangle at its left, the
closed form a filled one. Written beside this script:
    python3 shell/views/art/make_classbitmaps.py
"""
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', '..', '..', 'scripts'))
import pictures  # noqa: E402

W, H = 19, 16
BACK = (255, 255, 255)
BLACK = (0, 0, 0)
KINDS = [('data', (0, 0, 192)), ('meth', (192, 0, 0)), ('clas', (0, 128, 0)), ('vcla', (0, 128, 0))]


def picture(kind, ink, is_open):
    def pixel(x, y):
        # The fold mark: x 1..5, y 5..10.
        if 1 <= x <= 5 and 5 <= y <= 10:
            if is_open:
                # Pointing down: a triangle outline.
                if y == 5 and x <= 5 or (x - 1 == y - 5 or 5 - x == y - 5) and y <= 7:
                    return BLACK
                return BACK
            # Pointing right, filled.
            if x - 1 <= min(y - 5, 10 - y):
                return BLACK
            return BACK
        cx, cy = 12, 8
        dx, dy = x - cx, y - cy
        if kind == 'data':
            if abs(dx) <= 4 and abs(dy) <= 4:
                return BLACK if max(abs(dx), abs(dy)) == 4 else ink
        elif kind == 'meth':
            d = abs(dx) + abs(dy)
            if d <= 5:
                return BLACK if d == 5 else ink
        else:
            if abs(dx) <= 5 and abs(dy) <= 5:
                edge = max(abs(dx), abs(dy)) == 5
                if edge:
                    if kind == 'vcla' and (x + y) % 2:
                        return BACK
                    return BLACK
                if kind == 'clas' or abs(dx) <= 3 and abs(dy) <= 3:
                    return ink
                return BACK
        return BACK
    return pixel


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    for kind, ink in KINDS:
        for is_open, suffix in ((False, 'clos'), (True, 'open')):
            pictures.bmp(os.path.join(here, kind + suffix + '.bmp'), W, H, picture(kind, ink, is_open))


if __name__ == '__main__':
    main()
