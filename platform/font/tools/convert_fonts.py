#!/usr/bin/env python3
"""Converts the X11 bitmap fonts the built-in families are made from into C++ tables.

Usage: convert_fonts.py ROOT OUT.cpp
ROOT is a folder into which the Debian packages xfonts-base and xfonts-100dpi/xfonts-75dpi were
unpacked (apt-get download ...; dpkg-deb -x PKG.deb ROOT), so that ROOT/usr/share/fonts/X11/...
holds their .pcf.gz files. The output is committed; the build never needs the packages.

Every design becomes one cell-height table for Windows-1252 codes 0x20-0xFF: each glyph is a
bitmap of the cell height and of its advance width, rows top to bottom, most significant bit
leftmost. Codes 1252 leaves undefined (and 0x7F) get a hollow box, which is also the default glyph.
"""
import os
import sys

import pcfread

X = 'usr/share/fonts/X11'

# (family, file, bold file or None, rows added above the ascent). The two weights of one size
# share their cell so that switching weight never moves a baseline. One design per cell height.
PROPORTIONAL = [
    ('75dpi/helvR08', '75dpi/helvB08', 0),     # cell 10, 8 px em
    ('75dpi/helvR10', '75dpi/helvB10', 0),     # cell 12, 10 px
    ('100dpi/helvR08', '100dpi/helvB08', 1),   # cell 13, 11 px: the 8 point dialog size at 96 dpi
    ('75dpi/helvR12', '75dpi/helvB12', 0),     # cell 14, 12 px
    ('100dpi/helvR10', '100dpi/helvB10', 0),   # cell 16, 14 px
    ('100dpi/helvR12', '100dpi/helvB12', 0),   # cell 18, 17 px
    ('100dpi/helvR14', '100dpi/helvB14', 0),   # cell 21, 20 px
    ('100dpi/helvR18', '100dpi/helvB18', 0),   # cell 27, 25 px
    ('100dpi/helvR24', '100dpi/helvB24', 0),   # cell 35, 34 px
]
# Listed in preference order: of equal cell heights the first is the one a request without a
# width gets.
FIXED = [
    ('misc/4x6', None, 0),
    ('misc/5x7', None, 0),
    ('misc/5x8', None, 0),
    ('misc/6x9', None, 0),
    ('misc/6x10', None, 0),
    ('misc/6x12', None, 0),
    ('misc/8x13', 'misc/8x13B', 0),
    ('misc/7x13', 'misc/7x13B', 0),
    ('misc/6x13', 'misc/6x13B', 0),
    ('misc/7x14', 'misc/7x14B', 0),
    ('misc/9x15', 'misc/9x15B', 0),
    ('misc/9x18', 'misc/9x18B', 0),
    ('misc/10x20', None, 0),
]

UNDEFINED = object()


def cp1252_codepoint(code):
    if code == 0x7F:
        return UNDEFINED
    try:
        return ord(bytes([code]).decode('cp1252'))
    except UnicodeDecodeError:
        return UNDEFINED


def render(font, cp, ascent, descent, fixed, pitch):
    """One glyph as (advance, rows of ints with bit advance-1-x for pixel x)."""
    g = font.glyphs[cp]
    shift = 0 if fixed else max(0, -g.lsb)
    advance = pitch if fixed else max(g.width, g.rsb) + shift
    rows = [0] * (ascent + descent)
    w = g.rsb - g.lsb
    for gy, bits in enumerate(g.rows):
        y = ascent - g.ascent + gy
        if not 0 <= y < len(rows):
            continue
        for i in range(w):
            if bits >> (w - 1 - i) & 1:
                x = g.lsb + shift + i
                if 0 <= x < advance:
                    rows[y] |= 1 << (advance - 1 - x)
    return advance, rows


def ink_rows(font, cp, ascent):
    g = font.glyphs[cp]
    return g.ascent  # rows above the baseline


def box(ascent, descent, advance, cap):
    """The hollow box drawn for codes without a glyph."""
    rows = [0] * (ascent + descent)
    bw = max(2, advance - 1)
    full = ((1 << bw) - 1) << (advance - bw)
    top = max(0, ascent - cap)
    for y in range(top, ascent):
        if y in (top, ascent - 1):
            rows[y] = full
        else:
            rows[y] = (1 << (advance - 1)) | (1 << (advance - bw))
    return advance, rows


def design(root, fam, path, ascent, descent, em, fixed, bold):
    font = pcfread.read(os.path.join(root, X, path + '.pcf.gz'))
    pitch = font.glyphs[ord('M')].width if fixed else 0
    cap = font.glyphs[ord('H')].ascent
    glyphs = []
    for code in range(0x20, 0x100):
        cp = cp1252_codepoint(code)
        if cp is UNDEFINED or cp not in font.glyphs:
            glyphs.append(None)
        else:
            glyphs.append(render(font, cp, ascent, descent, fixed, pitch))
    if fixed:
        boxw = pitch
    else:
        boxw = max(4, glyphs[ord('n') - 0x20][0])
    boxglyph = box(ascent, descent, boxw, cap)
    glyphs = [g if g is not None else boxglyph for g in glyphs]
    xw = glyphs[ord('x') - 0x20][0]
    return {
        'family': fam, 'source': os.path.basename(path), 'cell': ascent + descent,
        'ascent': ascent, 'em': em, 'bold': bold, 'fixed': fixed, 'glyphs': glyphs,
        'ave': pitch if fixed else xw,
        'copyright': font.props.get('COPYRIGHT', ''),
    }


def designs(root):
    out = []
    for fam, table in (('kProportional', PROPORTIONAL), ('kFixed', FIXED)):
        for regular, boldfile, pad in table:
            files = [regular] + ([boldfile] if boldfile else [])
            fonts = [pcfread.read(os.path.join(root, X, f + '.pcf.gz')) for f in files]
            ascent = max(f.ascent for f in fonts) + pad
            descent = max(f.descent for f in fonts)
            em = fonts[0].props['PIXEL_SIZE']
            for f, isbold in zip(files, (False, True)):
                out.append(design(root, fam, f, ascent, descent, em, fam == 'kFixed', isbold))
    return out


def emit(ds, outpath):
    lines = [
        '// Generated by platform/font/tools/convert_fonts.py from the X11 bitmap fonts named in',
        '// platform/font/SOURCE; do not edit. Glyphs of Windows-1252 codes 0x20-0xFF, one bit per',
        '// pixel, rows top to bottom, each row ceil(width / 8) bytes, most significant bit leftmost.',
        '#include "builtin.h"',
        '',
        'namespace pf::font::builtin {',
        '',
        'namespace {',
        '',
    ]
    table = []
    for n, d in enumerate(ds):
        bits = []
        offsets = []
        widths = []
        seen = {}
        for adv, rows in d['glyphs']:
            key = (adv, tuple(rows))
            if key not in seen:
                seen[key] = len(bits)
                stride = (adv + 7) // 8
                for r in rows:
                    v = r << (stride * 8 - adv) if adv else 0
                    bits.extend(v.to_bytes(stride, 'big') if stride else b'')
            offsets.append(seen[key])
            widths.append(adv)
        lines.append('// %s%s: cell %d, ascent %d, em %d' % (
            d['source'], ' (bold)' if d['bold'] else '', d['cell'], d['ascent'], d['em']))
        lines.append('const uint8_t kWidths%d[224] = {' % n)
        for i in range(0, 224, 16):
            lines.append('  ' + ','.join(str(w) for w in widths[i:i + 16]) + ',')
        lines.append('};')
        lines.append('const uint32_t kOffsets%d[224] = {' % n)
        for i in range(0, 224, 12):
            lines.append('  ' + ','.join(str(o) for o in offsets[i:i + 12]) + ',')
        lines.append('};')
        lines.append('const uint8_t kBits%d[%d] = {' % (n, len(bits)))
        for i in range(0, len(bits), 24):
            lines.append('  ' + ','.join(str(b) for b in bits[i:i + 24]) + ',')
        lines.append('};')
        lines.append('')
        table.append('  {%s, "%s", %d, %d, %d, %s, %d, kWidths%d, kOffsets%d, kBits%d, sizeof kBits%d},' % (
            d['family'], d['source'], d['cell'], d['ascent'], d['em'],
            'true' if d['bold'] else 'false', d['ave'], n, n, n, n))
    lines.append('}  // namespace')
    lines.append('')
    lines.append('const DesignData kDesigns[] = {')
    lines.extend(table)
    lines.append('};')
    lines.append('const int kDesignCount = %d;' % len(ds))
    lines.append('')
    lines.append('}  // namespace pf::font::builtin')
    with open(outpath, 'w') as f:
        f.write('\n'.join(lines) + '\n')


def main():
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    emit(designs(sys.argv[1]), sys.argv[2])


if __name__ == '__main__':
    main()
