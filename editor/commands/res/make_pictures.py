#!/usr/bin/env python3
"""Draws the key page's recorder buttons: record (a red dot) and stop (a black square), each up,
pressed (moved one pixel down and right) and disabled (grey). Run it in this folder; the files it
writes are kept in the tree and compiled into the editor library's resources."""
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', '..', '..', 'scripts'))
import pictures  # noqa: E402

W, H = 24, 16
FACE = (192, 192, 192)


def bmp(name, pixel):
    pictures.bmp(name, W, H, pixel)


def dot(x, y, shift):
    cx, cy = 11.5 + shift, 7.5 + shift
    return (x - cx) ** 2 + (y - cy) ** 2 <= 20


def square(x, y, shift):
    return 8 + shift <= x <= 15 + shift and 4 + shift <= y <= 11 + shift


for shape, stem, colour in ((dot, 'record', (255, 0, 0)), (square, 'stop', (0, 0, 0))):
    for state, shift, ink in (('up', 0, colour), ('down', 1, colour), ('dis', 0, (128, 128, 128))):
        bmp(f'{stem}{state}.bmp', lambda x, y: ink if shape(x, y, shift) else FACE)
