#!/usr/bin/env python3
"""Draws the key page's recorder buttons: record (a red dot) and stop (a black square), each up,
pressed (moved one pixel down and right) and disabled (grey). Run it in this folder; the files it
writes are kept in the tree and compiled into the editor library's resources."""
import struct

W, H = 24, 16
FACE = (192, 192, 192)


def bmp(name, pixel):
    row = (W * 3 + 3) & ~3
    data = bytearray()
    for y in range(H - 1, -1, -1):
        line = bytearray()
        for x in range(W):
            r, g, b = pixel(x, y)
            line += bytes((b, g, r))
        data += line + bytes(row - len(line))
    head = struct.pack('<2sIHHI', b'BM', 54 + len(data), 0, 0, 54)
    info = struct.pack('<IiiHHIIiiII', 40, W, H, 1, 24, 0, len(data), 2835, 2835, 0, 0)
    with open(name, 'wb') as f:
        f.write(head + info + data)


def dot(x, y, shift):
    cx, cy = 11.5 + shift, 7.5 + shift
    return (x - cx) ** 2 + (y - cy) ** 2 <= 20


def square(x, y, shift):
    return 8 + shift <= x <= 15 + shift and 4 + shift <= y <= 11 + shift


for shape, stem, colour in ((dot, 'record', (255, 0, 0)), (square, 'stop', (0, 0, 0))):
    for state, shift, ink in (('up', 0, colour), ('down', 1, colour), ('dis', 0, (128, 128, 128))):
        bmp(f'{stem}{state}.bmp', lambda x, y: ink if shape(x, y, shift) else FACE)
