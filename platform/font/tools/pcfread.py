"""Reader for X11 PCF bitmap font files (optionally gzip-compressed).

Only what the converter needs: properties, accelerators, metrics, bitmaps and the encoding table.
"""
import gzip
import struct

PCF_PROPERTIES = 1 << 0
PCF_ACCELERATORS = 1 << 1
PCF_METRICS = 1 << 2
PCF_BITMAPS = 1 << 3
PCF_BDF_ENCODINGS = 1 << 5
PCF_BDF_ACCELERATORS = 1 << 8

PCF_COMPRESSED_METRICS = 0x100


class Glyph:
    def __init__(self, lsb, rsb, width, ascent, descent, rows):
        self.lsb, self.rsb, self.width = lsb, rsb, width
        self.ascent, self.descent = ascent, descent
        self.rows = rows  # list of ints, bit (rsb - lsb - 1 - i) is pixel lsb + i


class Font:
    def __init__(self):
        self.props = {}
        self.ascent = 0
        self.descent = 0
        self.glyphs = {}  # code point -> Glyph
        self.default_char = None


def _open(path):
    data = open(path, 'rb').read()
    if data[:2] == b'\x1f\x8b':
        data = gzip.decompress(data)
    return data


class _Reader:
    def __init__(self, data, off):
        self.d = data
        self.p = off
        self.fmt = struct.unpack_from('<I', data, off)[0]
        self.p += 4
        self.be = bool(self.fmt & 4)

    def u(self, size, signed=False):
        code = {1: 'B', 2: 'H', 4: 'I'}[size]
        if signed:
            code = code.lower()
        v = struct.unpack_from(('>' if self.be else '<') + code, self.d, self.p)[0]
        self.p += size
        return v


def _metric(r, compressed):
    if compressed:
        vals = [r.u(1) - 0x80 for _ in range(5)]
    else:
        vals = [r.u(2, True) for _ in range(5)]
        r.u(2)
    return vals  # lsb, rsb, width, ascent, descent


def read(path):
    data = _open(path)
    if data[:4] != b'\x01fcp':
        raise ValueError('not a PCF file: ' + path)
    count = struct.unpack_from('<I', data, 4)[0]
    tables = {}
    for i in range(count):
        typ, fmt, size, off = struct.unpack_from('<IIII', data, 8 + 16 * i)
        tables[typ] = off
    font = Font()

    r = _Reader(data, tables[PCF_PROPERTIES])
    n = r.u(4)
    raw = [(r.u(4), r.u(1), r.u(4, True)) for _ in range(n)]
    r.p += (4 - (n & 3)) & 3
    ssize = r.u(4)
    strings = data[r.p:r.p + ssize]

    def s(o):
        return strings[o:strings.index(b'\0', o)].decode('latin-1')
    for name, is_str, val in raw:
        font.props[s(name)] = s(val) if is_str else val

    acc = tables.get(PCF_BDF_ACCELERATORS, tables.get(PCF_ACCELERATORS))
    r = _Reader(data, acc)
    r.p += 8
    font.ascent = r.u(4, True)
    font.descent = r.u(4, True)

    r = _Reader(data, tables[PCF_METRICS])
    compressed = bool(r.fmt & PCF_COMPRESSED_METRICS)
    n = r.u(2) if compressed else r.u(4)
    metrics = [_metric(r, compressed) for _ in range(n)]

    r = _Reader(data, tables[PCF_BITMAPS])
    pad = 1 << (r.fmt & 3)
    msbit = bool(r.fmt & 8)
    scan = 1 << ((r.fmt >> 4) & 3)
    n = r.u(4)
    offsets = [r.u(4) for _ in range(n)]
    sizes = [r.u(4) for _ in range(4)]
    base = r.p
    bits = data[base:base + sizes[r.fmt & 3]]
    glyph_list = []
    for i, (lsb, rsb, width, asc, desc) in enumerate(metrics):
        w = rsb - lsb
        h = asc + desc
        stride = ((w + 7) // 8 + pad - 1) // pad * pad
        rows = []
        for y in range(h):
            rb = bytearray(bits[offsets[i] + y * stride:offsets[i] + (y + 1) * stride])
            if r.be != (msbit and True) and scan > 1:
                # byte order differs from bit order within scan units: swap each unit
                for k in range(0, len(rb), scan):
                    rb[k:k + scan] = rb[k:k + scan][::-1]
            if not msbit:
                rb = bytearray(int('{:08b}'.format(b)[::-1], 2) for b in rb)
            v = int.from_bytes(rb, 'big') if rb else 0
            v >>= stride * 8 - w
            rows.append(v)
        glyph_list.append(Glyph(lsb, rsb, width, asc, desc, rows))

    r = _Reader(data, tables[PCF_BDF_ENCODINGS])
    min2, max2, min1, max1, default = (r.u(2, True) for _ in range(5))
    for b1 in range(min1, max1 + 1):
        for b2 in range(min2, max2 + 1):
            idx = r.u(2)
            if idx != 0xFFFF and idx < len(glyph_list):
                font.glyphs[(b1 << 8) | b2] = glyph_list[idx]
    font.default_char = default
    return font
