#!/usr/bin/env python3
"""Draws the edition library's pictures: the start-up logo "IDELOGO" (519 x 150, 8 bits per
pixel) and the program icon "IDEICON" (32 x 32 and 16 x 16, 16 colours each).

The files beside the resource script are the output of this program; run it again after a change:
    python3 bridge/crest/art/make_art.py bridge/crest
"""
import struct
import sys


def bmp_8bit(width, height, pixels, palette):
    stride = (width + 3) & ~3
    rows = b""
    for y in range(height - 1, -1, -1):  # bottom-up rows
        row = bytes(pixels[y * width:(y + 1) * width])
        rows += row + b"\0" * (stride - width)
    pal = b"".join(struct.pack("<BBBB", b, g, r, 0) for (r, g, b) in palette)
    header = struct.pack("<IiiHHIIiiII", 40, width, height, 1, 8, 0, len(rows), 2835, 2835, 256, 0)
    offset = 14 + len(header) + len(pal)
    filehead = struct.pack("<2sIHHI", b"BM", offset + len(rows), 0, 0, offset)
    return filehead + header + pal + rows


def logo():
    w, h = 519, 150
    # 0..127: a blue ramp; 128..191: a gold ramp; 192: white; 193: black; the rest grey.
    palette = []
    for i in range(128):
        palette.append((8 + i // 4, 24 + i // 3, 80 + i))
    for i in range(64):
        palette.append((150 + i, 110 + i, 20 + i // 2))
    palette.append((255, 255, 255))
    palette.append((0, 0, 0))
    while len(palette) < 256:
        g = 64 + (len(palette) - 194) * 3
        palette.append((g, g, g))
    px = bytearray(w * h)
    for y in range(h):
        for x in range(w):
            px[y * w + x] = min(127, (x * 96) // w + (y * 31) // h)
    # A gold arch over three columns: a porch seen from the front.
    cx, cy = 90, 118
    for y in range(h):
        for x in range(w):
            dx, dy = x - cx, y - cy
            r2 = dx * dx + dy * dy
            if y <= cy and 58 * 58 <= r2 <= 70 * 70:
                px[y * w + x] = 128 + min(63, (70 * 70 - r2) // 40)
    for col in (38, 84, 130):
        for y in range(cy - 50, cy + 14):
            for x in range(col, col + 12):
                px[y * w + x] = 150 + (x - col) * 3
    for y in range(cy + 14, cy + 20):
        for x in range(24, 158):
            px[y * w + x] = 160
    # Bands where the caption would stand: a bright bar and a thin rule below it.
    for y in range(40, 86):
        for x in range(190, 500):
            px[y * w + x] = 192 if (y < 44 or y > 81) else 60 + (x - 190) // 6
    for y in range(94, 97):
        for x in range(190, 500):
            px[y * w + x] = 140
    return bmp_8bit(w, h, px, palette)


VGA16 = [(0, 0, 0), (128, 0, 0), (0, 128, 0), (128, 128, 0), (0, 0, 128), (128, 0, 128), (0, 128, 128),
         (192, 192, 192), (128, 128, 128), (255, 0, 0), (0, 255, 0), (255, 255, 0), (0, 0, 255),
         (255, 0, 255), (0, 255, 255), (255, 255, 255)]


def icon_image(size):
    # Colour indexes: a blue tile with a yellow arch and white columns.
    px = [[4] * size for _ in range(size)]
    s = size / 32.0
    for y in range(size):
        for x in range(size):
            dx, dy = (x + 0.5) / s - 16, (y + 0.5) / s - 20
            r2 = dx * dx + dy * dy
            if dy <= 0 and 9 * 9 <= r2 <= 13 * 13:
                px[y][x] = 11
            if 20 <= (y + 0.5) / s <= 27 and any(c <= (x + 0.5) / s <= c + 3 for c in (6, 14.5, 23)):
                px[y][x] = 15
            if 27 < (y + 0.5) / s <= 29 and 4 <= (x + 0.5) / s <= 28:
                px[y][x] = 7
    stride = ((size * 4 + 31) // 32) * 4
    xor = b""
    for y in range(size - 1, -1, -1):
        row = bytearray()
        for x in range(0, size, 2):
            row.append((px[y][x] << 4) | px[y][x + 1])
        xor += bytes(row) + b"\0" * (stride - len(row))
    mstride = ((size + 31) // 32) * 4
    andmask = b"\0" * (mstride * size)
    pal = b"".join(struct.pack("<BBBB", b, g, r, 0) for (r, g, b) in VGA16)
    head = struct.pack("<IiiHHIIiiII", 40, size, size * 2, 1, 4, 0, len(xor) + len(andmask), 0, 0, 16, 0)
    return head + pal + xor + andmask


def icon():
    images = [(32, icon_image(32)), (16, icon_image(16))]
    out = struct.pack("<HHH", 0, 1, len(images))
    offset = 6 + 16 * len(images)
    body = b""
    for size, data in images:
        out += struct.pack("<BBBBHHII", size, size, 16, 0, 1, 4, len(data), offset + len(body))
        body += data
    return out + body


def main():
    folder = sys.argv[1] if len(sys.argv) > 1 else "."
    with open(folder + "/idelogo.bmp", "wb") as f:
        f.write(logo())
    with open(folder + "/ideicon.ico", "wb") as f:
        f.write(icon())


if __name__ == "__main__":
    main()
