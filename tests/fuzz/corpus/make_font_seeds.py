#!/usr/bin/env python3
"""Writes the small font files the FreetypeFontAtlas fuzz target starts from: a TrueType
font of three glyphs (nothing, a square, a triangle) mapped over printable ASCII, and a BDF
bitmap font of two glyphs. Run from this folder: python3 make_font_seeds.py"""
import struct


def ttf():
    def glyph(points):
        xs = [p[0] for p in points]
        ys = [p[1] for p in points]
        data = struct.pack('>hhhhhH', 1, min(xs), min(ys), max(xs), max(ys), len(points) - 1)
        data += struct.pack('>H', 0)  # no instructions
        data += bytes([0x01] * len(points))  # on-curve, 16-bit coordinates
        previous = 0
        for x in xs:
            data += struct.pack('>h', x - previous)
            previous = x
        previous = 0
        for y in ys:
            data += struct.pack('>h', y - previous)
            previous = y
        return data + b'\0' * (len(data) % 2)

    glyphs = [b'', glyph([(100, 0), (100, 700), (500, 700), (500, 0)]),
              glyph([(50, 0), (300, 750), (550, 0)])]
    glyf = b''.join(glyphs)
    offsets = [0]
    for g in glyphs:
        offsets.append(offsets[-1] + len(g))
    tables = {
        b'cmap': struct.pack('>HHHHI', 0, 1, 3, 1, 12) +
                 struct.pack('>HHHHH', 6, 10 + 2 * 95, 0, 0x20, 95) +
                 b''.join(struct.pack('>H', 1 + (c % 2)) for c in range(0x20, 0x7F)),
        b'glyf': glyf,
        b'head': struct.pack('>IIIIHHqqhhhhHHhhh', 0x00010000, 0x00010000, 0, 0x5F0F3CF5, 0, 1000, 0, 0,
                             0, 0, 600, 800, 0, 8, 2, 0, 0),
        b'hhea': struct.pack('>IhhhHhhhhhh4hhH', 0x00010000, 800, -200, 0, 600, 50, 50, 550, 1, 0, 0,
                             0, 0, 0, 0, 0, 3),
        b'hmtx': struct.pack('>HhHhHh', 600, 0, 600, 100, 600, 50),
        b'loca': b''.join(struct.pack('>H', o // 2) for o in offsets),
        b'maxp': struct.pack('>IH13H', 0x00010000, 3, 4, 1, 0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0),
        b'post': struct.pack('>IihhIIIII', 0x00030000, 0, -100, 50, 0, 0, 0, 0, 0),
    }
    count = len(tables)
    header = struct.pack('>IHHHH', 0x00010000, count, 64, 3, count * 16 - 64)
    offset = 12 + 16 * count
    directory = b''
    body = b''
    for tag in sorted(tables):
        data = tables[tag]
        padded = data + b'\0' * (-len(data) % 4)
        checksum = sum(struct.unpack('>%dI' % (len(padded) // 4), padded)) & 0xFFFFFFFF
        directory += struct.pack('>4sIII', tag, checksum, offset + len(body), len(data))
        body += padded
    return header + directory + body


BDF = """STARTFONT 2.1
FONT -seed-fuzz-medium-r-normal--8-80-75-75-c-80-iso10646-1
SIZE 8 75 75
FONTBOUNDINGBOX 6 8 0 -1
STARTPROPERTIES 2
FONT_ASCENT 7
FONT_DESCENT 1
ENDPROPERTIES
CHARS 2
STARTCHAR A
ENCODING 65
SWIDTH 500 0
DWIDTH 6 0
BBX 5 7 0 0
BITMAP
20
50
88
F8
88
88
88
ENDCHAR
STARTCHAR square
ENCODING 164
SWIDTH 500 0
DWIDTH 6 0
BBX 4 4 1 -1
BITMAP
F0
90
90
F0
ENDCHAR
ENDFONT
"""

with open('FreetypeFontAtlas/three-glyphs.ttf', 'wb') as out:
    out.write(ttf())
with open('FreetypeFontAtlas/two-glyphs.bdf', 'w') as out:
    out.write(BDF)
