#!/usr/bin/env python3
"""Draws the settings tool's two icons as 32-bit .ico files.

program.ico (icon 146): a small label printer with a label coming out, 32x32
and 16x16. page.ico (icon 147): the settings page image of the tab, 16x16.
Run once after changing a drawing; the .ico files are committed beside it.
"""
import struct
import sys
from pathlib import Path


def blank(n):
    return [[(0, 0, 0, 0)] * n for _ in range(n)]


def rect(img, x0, y0, x1, y1, color):
    for y in range(y0, y1):
        for x in range(x0, x1):
            if 0 <= x < len(img) and 0 <= y < len(img):
                img[y][x] = color


def printer(n):
    s = n / 32.0
    img = blank(n)
    dark = (60, 60, 70, 255)
    body = (200, 205, 215, 255)
    label = (255, 255, 255, 255)
    accent = (40, 150, 60, 255)
    ink = (30, 30, 30, 255)

    def r(x0, y0, x1, y1, c):
        rect(img, round(x0 * s), round(y0 * s), max(round(x1 * s), round(x0 * s) + 1),
             max(round(y1 * s), round(y0 * s) + 1), c)

    r(3, 10, 29, 26, dark)       # outline
    r(4, 11, 28, 25, body)       # case
    r(6, 13, 26, 15, dark)       # label slot
    r(8, 2, 24, 14, dark)        # label outline
    r(9, 3, 23, 14, label)       # label
    r(11, 5, 21, 6, ink)         # text lines on the label
    r(11, 8, 18, 9, ink)
    r(22, 20, 25, 22, accent)    # power light
    return img


def page():
    img = blank(16)
    rect(img, 2, 1, 14, 15, (60, 60, 70, 255))
    rect(img, 3, 2, 13, 14, (255, 255, 255, 255))
    for y in (4, 7, 10):
        rect(img, 5, y, 11, y + 1, (40, 90, 170, 255))
    return img


def dib(img):
    n = len(img)
    header = struct.pack('<IiiHHIIiiII', 40, n, 2 * n, 1, 32, 0, 0, 0, 0, 0, 0)
    pixels = b''.join(bytes((b, g, r_, a)) for row in reversed(img) for (r_, g, b, a) in row)
    stride = ((n + 31) // 32) * 4
    mask = bytearray()
    for row in reversed(img):
        bits = bytearray(stride)
        for x, (_, _, _, a) in enumerate(row):
            if a == 0:
                bits[x // 8] |= 0x80 >> (x % 8)
        mask += bits
    return header + pixels + bytes(mask)


def ico(images):
    out = struct.pack('<HHH', 0, 1, len(images))
    offset = 6 + 16 * len(images)
    blobs = []
    for img in images:
        data = dib(img)
        n = len(img)
        out += struct.pack('<BBBBHHII', n, n, 0, 0, 1, 32, len(data), offset)
        offset += len(data)
        blobs.append(data)
    return out + b''.join(blobs)


def main():
    folder = Path(sys.argv[1]) if len(sys.argv) > 1 else Path(__file__).parent
    (folder / 'program.ico').write_bytes(ico([printer(32), printer(16)]))
    (folder / 'page.ico').write_bytes(ico([page()]))


if __name__ == '__main__':
    main()
