#!/usr/bin/env python3
"""Draws Velmora's button glyphs and program icon as 16-colour pixel art.

Writes, next to this script:
  load.bmp, export.bmp  32 x 16, 4-bit: the normal frame, then the greyed frame; the
                        bottom-left pixel's colour (olive) is the transparent colour
  velmora.ico           32 x 32, 4-bit with a transparency mask
  velmora.png           the same icon for the desktop menu, 64 x 64
  velmora-192.png,      the same icon at 192 x 192 and 512 x 512, for the page installed as
  velmora-512.png       an app and for the desktop menu at its larger sizes
Run it again after changing a drawing; the outputs are committed.
"""
import os
import struct
import zlib

# The 16 standard colours, as (red, green, blue).
PALETTE = [
    (0, 0, 0), (128, 0, 0), (0, 128, 0), (128, 128, 0),
    (0, 0, 128), (128, 0, 128), (0, 128, 128), (192, 192, 192),
    (128, 128, 128), (255, 0, 0), (0, 255, 0), (255, 255, 0),
    (0, 0, 255), (255, 0, 255), (0, 255, 255), (255, 255, 255),
]
K, MAROON, GREEN, OLIVE, NAVY, PURPLE, TEAL, SILVER, GREY, RED, LIME, YELLOW, BLUE, FUCHSIA, AQUA, WHITE = range(16)
CODES = {'.': OLIVE, 'k': K, 'w': WHITE, 'y': YELLOW, 'r': RED, 'm': MAROON, 'g': GREY,
         's': SILVER, 'o': OLIVE, 'b': BLUE, 'n': NAVY, 'a': AQUA, 't': TEAL}

LOAD = """
.y....y....y....
..y...y...y.....
...kkkkkkkk.....
y..kwwwwwwkk..y.
.y.kwkkkkwwwky..
...kwwwwwwwwk...
...kwkkkkkkwk...
yy.kwwwwwwwwk.yy
...kwkkkkkkwk...
...kwwwwwwwwk...
.y.kwkkkkkwwky..
y..kwwwwwwwwk..y
...kwkkkkkkwk...
...kwwwwwwwwk...
..ykkkkkkkkkky..
.y....y....y....
"""

EXPORT = """
................
..kkkkkkkkk.....
..kwwwwwwwkk....
..kwwwwwwwwwk...
..kwwwwwwwwwk...
..kwwwwwrwwwk...
..kwwwwwrrwwk...
..kwrrrrrrrwk...
..kwrrrrrrrrk...
..kwrrrrrrrwk...
..kwwwwwrrwwk...
..kwwwwwrwwwk...
..kwwwwwwwwwk...
..kwwwwwwwwwk...
..kkkkkkkkkkk...
................
"""

ICON = """
................................
................................
..............kkkk..............
...........kkkyyyykkk...........
.........kkyyyyyyyyyykk.........
........kyyyyykkkkyyyyyk........
.......kyyyyyykyykyyyyyyk.......
......kyyyyyyykyykyyyyyyyk......
......kyyyyyyykyykyyyyyyyk......
.....kyyyyyyyykyykyyyyyyyyk.....
.....kyyyyyyyykyykyyyyyyyyk.....
.....kyyyyyyyykyykyyyyyyyyk.....
...kkkyyyyyyyyyyyyyyyyyyyykkk...
..kyyyyyyyyyyyyyyyyyyyyyyyyyyk..
..kkkkkkkkkkkkkkkkkkkkkkkkkkkk..
................................
................................
...kkkkkkkkkkkkkkkkkkkkkkkkkk...
..kaawwwwwwwwwwwwwwwwwwwwwwwak..
.kawbbwwwwbwwwwwwwbbbbwwwwwwwak.
.kawbwbwwwbwwwwwwwbwwwwwwwwwwak.
.kawbwwbwwbbbbbwwwbwwwwwwwwwwak.
.kawbwwwbwbwwwwwwwbbbbbbbwwwwak.
.kawbwwwwbbwwwwwwwwwwwwwbwwwwak.
.kawbbbbbbbwwwwwwwwwwwwwbwwwwak.
.kawwwwwwwwwwwwwwwwwwwwwwwwwwak.
..kaawwwwwwwwwwwwwwwwwwwwwwwak..
...kkkkkkkkkkkkkkkkkkkkkkkkkk...
................................
................................
................................
................................
"""


def grid(art):
    rows = [line for line in art.strip('\n').split('\n')]
    return [[CODES[c] for c in row] for row in rows]


def greyed(rows):
    # The disabled frame: the outline in grey, a white shadow, no colour.
    out = [[OLIVE] * len(rows[0]) for _ in rows]
    for y, row in enumerate(rows):
        for x, v in enumerate(row):
            if v != OLIVE:
                out[y][x] = GREY if v in (K, RED, MAROON, BLUE, NAVY) else OLIVE
    for y, row in enumerate(rows):
        for x, v in enumerate(row):
            if out[y][x] == GREY and y + 1 < len(rows) and x + 1 < len(row) and out[y + 1][x + 1] == OLIVE:
                out[y + 1][x + 1] = WHITE
    return out


def bmp4(rows):
    height, width = len(rows), len(rows[0])
    stride = ((width + 7) // 8) * 4
    pixels = bytearray()
    for row in reversed(rows):
        line = bytearray()
        for x in range(0, width, 2):
            line.append((row[x] << 4) | (row[x + 1] if x + 1 < width else 0))
        pixels += line + bytes(stride - len(line))
    table = b''.join(bytes((b, g, r, 0)) for r, g, b in PALETTE)
    info = struct.pack('<IiiHHIIiiII', 40, width, height, 1, 4, 0, len(pixels), 2835, 2835, 16, 0)
    off = 14 + 40 + len(table)
    head = struct.pack('<2sIHHI', b'BM', off + len(pixels), 0, 0, off)
    return head + info + table + bytes(pixels)


def ico(rows):
    # One 32 x 32 4-bit image: its BMP without the file header, height doubled, then the mask.
    height, width = len(rows), len(rows[0])
    dib = bmp4(rows)[14:]
    info = bytearray(dib[:40])
    struct.pack_into('<i', info, 8, height * 2)
    mask_stride = ((width + 31) // 32) * 4
    mask = bytearray()
    for row in reversed(rows):
        bits = 0
        line = bytearray()
        for x, v in enumerate(row):
            bits = (bits << 1) | (1 if v == OLIVE else 0)
            if x % 8 == 7:
                line.append(bits)
                bits = 0
        mask += line + bytes(mask_stride - len(line))
    # Transparent pixels hold black, as the mask expects.
    body = bytes(info) + dib[40:40 + 64] + bmp4([[K if v == OLIVE else v for v in r] for r in rows])[14 + 40 + 64:] + bytes(mask)
    header = struct.pack('<HHH', 0, 1, 1)
    entry = struct.pack('<BBBBHHII', width, height, 16, 0, 1, 4, len(body), 6 + 16)
    return header + entry + body


def png(rows, scale):
    height, width = len(rows) * scale, len(rows[0]) * scale
    raw = bytearray()
    for y in range(height):
        raw.append(0)
        for x in range(width):
            v = rows[y // scale][x // scale]
            r, g, b = PALETTE[v]
            raw += bytes((r, g, b, 0 if v == OLIVE else 255))

    def chunk(kind, data):
        return struct.pack('>I', len(data)) + kind + data + struct.pack('>I', zlib.crc32(kind + data) & 0xffffffff)

    return (b'\x89PNG\r\n\x1a\n' + chunk(b'IHDR', struct.pack('>IIBBBBB', width, height, 8, 6, 0, 0, 0))
            + chunk(b'IDAT', zlib.compress(bytes(raw), 9)) + chunk(b'IEND', b''))


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    for name, art in (('load.bmp', LOAD), ('export.bmp', EXPORT)):
        rows = grid(art)
        both = [a + b for a, b in zip(rows, greyed(rows))]
        assert len(both) == 16 and len(both[0]) == 32 and both[-1][0] == OLIVE
        with open(os.path.join(here, name), 'wb') as f:
            f.write(bmp4(both))
    icon = grid(ICON)
    assert len(icon) == 32 and all(len(r) == 32 for r in icon)
    with open(os.path.join(here, 'velmora.ico'), 'wb') as f:
        f.write(ico(icon))
    with open(os.path.join(here, 'velmora.png'), 'wb') as f:
        f.write(png(icon, 2))
    for size in (192, 512):
        with open(os.path.join(here, 'velmora-%d.png' % size), 'wb') as f:
            f.write(png(icon, size // 32))


if __name__ == '__main__':
    main()
