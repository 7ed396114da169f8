"""Writers for the pictures the resource folders' drawing scripts make: 24-bit BMP and icon files
from a function giving each pixel's (red, green, blue), monochrome cursor files, and the arrow the
drag cursors share."""
import struct


def bmp(name, w, h, pixel):
    row = (w * 3 + 3) & ~3
    data = bytearray()
    for y in range(h - 1, -1, -1):
        line = bytearray()
        for x in range(w):
            r, g, b = pixel(x, y)
            line += bytes((b, g, r))
        data += line + bytes(row - len(line))
    head = struct.pack('<2sIHHI', b'BM', 54 + len(data), 0, 0, 54)
    info = struct.pack('<IiiHHIIiiII', 40, w, h, 1, 24, 0, len(data), 2835, 2835, 0, 0)
    with open(name, 'wb') as f:
        f.write(head + info + data)


def ico(name, w, h, pixel):
    """A one-image icon file in 24 bits, every pixel drawn (an empty mask)."""
    row = (w * 3 + 3) & ~3
    xor = bytearray()
    for y in range(h - 1, -1, -1):
        line = bytearray()
        for x in range(w):
            r, g, b = pixel(x, y)
            line += bytes((b, g, r))
        xor += line + bytes(row - len(line))
    androw = ((w + 31) // 32) * 4
    andmask = bytes(androw * h)
    info = struct.pack('<IiiHHIIiiII', 40, w, h * 2, 1, 24, 0, len(xor) + len(andmask), 0, 0, 0, 0)
    image = info + xor + andmask
    head = struct.pack('<HHH', 0, 1, 1) + struct.pack('<BBBBHHII', w, h, 0, 0, 1, 24, len(image), 22)
    with open(name, 'wb') as f:
        f.write(head + image)


def cursor(name, hot, white, black):
    """A 32 x 32 monochrome cursor file: `white(x, y)` and `black(x, y)` tell the pixels drawn in
    each colour (every other pixel is transparent); `hot` is the hot spot."""
    xor_rows, and_rows = [], []
    for y in range(31, -1, -1):
        xb, ab = 0, 0
        for x in range(32):
            w = white(x, y)
            xb = (xb << 1) | (1 if w else 0)
            ab = (ab << 1) | (0 if w or black(x, y) else 1)
        xor_rows.append(struct.pack('>I', xb))
        and_rows.append(struct.pack('>I', ab))
    image = struct.pack('<IiiHHIIiiII', 40, 32, 64, 1, 1, 0, 256, 0, 0, 2, 0)
    image += bytes((0, 0, 0, 0, 255, 255, 255, 0)) + b''.join(xor_rows) + b''.join(and_rows)
    head = struct.pack('<HHH', 0, 2, 1) + struct.pack('<BBBBHHII', 32, 32, 0, 0, hot[0], hot[1], len(image), 22)
    with open(name, 'wb') as f:
        f.write(head + image)


# The arrow of the drag cursors, tip at (0, 0): 'X' its outline, '.' its filling.
ARROW = ['X', 'XX', 'X.X', 'X..X', 'X...X', 'X....X', 'X.....X', 'X......X', 'X.....XXX', 'X..X..X', 'X.X.X..X',
         'XX..X..X', '.....X..X', '.....X..X', '......XX']


def on_arrow(x, y, fill):
    """Whether (x, y) is on the arrow's filling (`fill`) or on its outline."""
    if not (0 <= y < len(ARROW) and 0 <= x < len(ARROW[y])):
        return False
    return ARROW[y][x] == ('.' if fill else 'X')
