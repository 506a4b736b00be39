#!/usr/bin/env python3
"""Writes the example bitmaps the image templates name: a 1-bit logo, an
8-bit grey ramp and a 24-bit colour picture (uncompressed, bottom-up)."""
import math
import os
import struct

HERE = os.path.dirname(os.path.abspath(__file__))


def bmp(path, width, height, bits, palette, row_bytes):
    stride = (width * bits + 31) // 32 * 4
    pixels = b"".join(r.ljust(stride, b"\0") for r in row_bytes)  # bottom row first
    offset = 14 + 40 + 4 * len(palette)
    header = struct.pack("<2sIHHI", b"BM", offset + len(pixels), 0, 0, offset)
    info = struct.pack("<IiiHHIIiiII", 40, width, height, 1, bits, 0, len(pixels), 2835, 2835, len(palette), 0)
    pal = b"".join(struct.pack("<BBBB", b, g, r, 0) for (r, g, b) in palette)
    with open(os.path.join(HERE, path), "wb") as f:
        f.write(header + info + pal + pixels)


# 1-bit logo 96 x 48: a frame, a diagonal and a filled disc (index 0 black).
W, H = 96, 48
rows = []
for y in range(H):
    bits = 0
    row = bytearray()
    for x in range(W):
        frame = x < 3 or x >= W - 3 or y < 3 or y >= H - 3
        diag = abs(x - 2 * y) < 2
        disc = (x - 70) ** 2 + (y - 24) ** 2 < 14 ** 2
        black = frame or diag or disc
        bits = (bits << 1) | (0 if black else 1)
        if x % 8 == 7:
            row.append(bits)
            bits = 0
    rows.append(bytes(row))
bmp("logo.bmp", W, H, 1, [(0, 0, 0), (255, 255, 255)], rows)

# 8-bit grey ramp 64 x 32 with a 256-entry grey palette.
rows = [bytes(min(255, x * 4) for x in range(64)) for y in range(32)]
bmp("ramp.bmp", 64, 32, 8, [(i, i, i) for i in range(256)], rows)

# 24-bit picture 80 x 60: a coloured ring on a light background.
rows = []
for y in range(60):
    row = bytearray()
    for x in range(80):
        d = math.hypot(x - 40, y - 30)
        if 14 < d < 24:
            r, g, b = (200, 40, 40) if x < 40 else (30, 60, 160)
        else:
            r, g, b = (235, 235, 220)
        row += bytes((b, g, r))
    rows.append(bytes(row))
bmp("ring.bmp", 80, 60, 24, [], rows)
