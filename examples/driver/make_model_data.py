#!/usr/bin/env python3
"""Writes the example model data files of the example printer-driver folder.

Each file: optional 4-byte tag, signature 1B 69 55 77, a record count, then
per record one skipped byte and a 126-byte paper record (little-endian words:
offset 2 margin length in mm, 7 printable band width in dots, 9 margin length
in dots, 20 paper id; bytes 76-107 a blank-padded media name)."""
import os
import struct

HERE = os.path.dirname(os.path.abspath(__file__))


def record(paper_id, band_dots, margin_mm=0, margin_dots=0, name=""):
    r = bytearray(126)
    r[0] = 2
    struct.pack_into("<H", r, 2, margin_mm)
    struct.pack_into("<H", r, 7, band_dots)
    struct.pack_into("<H", r, 9, margin_dots)
    struct.pack_into("<H", r, 20, paper_id)
    r[76:108] = name.encode("ascii").ljust(32, b" ")[:32]
    return b"\x00" + bytes(r)


def write(path, tag, records):
    with open(path, "wb") as f:
        f.write(tag + b"\x1b\x69\x55\x77" + bytes([len(records)]) + b"".join(records))


# Older media list (replaced in part by the newer one below).
write(os.path.join(HERE, "QXm3237a.bin"), b"EEEE", [
    record(1, 464, 0, 0, "62mm continuous (old)"),
    record(5, 232, 0, 0, "29mm continuous"),
])
write(os.path.join(HERE, "3", "QXm3237.bin"), b"JJJJ", [
    record(1, 496, 0, 0, "62mm continuous"),
    record(2, 832, 0, 0, "102mm continuous"),
    record(3, 696, 104, 800, "102x104mm die-cut"),
    record(4, 320, 29, 180, "38x29mm die-cut"),
])
