#!/usr/bin/env python3
"""Writes the seed fonts of FontFileFuzz: small sfnt files whose only table is a name table with
Macintosh and Windows family and subfamily names, and a collection of two of them. Run from fuzz/."""
import struct


def name_table(records):
    """records: (platform, encoding, language, name id, bytes)"""
    storage = b""
    rows = b""
    for platform, encoding, language, name_id, text in records:
        rows += struct.pack(">6H", platform, encoding, language, name_id, len(text), len(storage))
        storage += text
    return struct.pack(">3H", 0, len(records), 6 + len(rows)) + rows + storage


def font(records, base=0):
    table = name_table(records)
    header = struct.pack(">IHHHH", 0x00010000, 1, 16, 0, 0)
    record = b"name" + struct.pack(">III", 0, base + 12 + 16, len(table))
    return header + record + table


def utf16(text):
    return text.encode("utf-16-be")


def main():
    regular = [(1, 0, 0, 1, b"Seed Sans"), (1, 0, 0, 2, b"Regular"),
               (3, 1, 0x409, 1, utf16("Seed Sans")), (3, 1, 0x409, 2, utf16("Regular"))]
    bold = [(3, 1, 0x409, 1, utf16("Seed Serif")), (3, 1, 0x409, 2, utf16("Bold Oblique"))]
    with open("corpus/FontFileFuzz/regular.ttf", "wb") as f:
        f.write(font(regular))
    with open("corpus/FontFileFuzz/bold.ttf", "wb") as f:
        f.write(font(bold))
    first = font(regular, 20)
    second_base = 20 + len(first)
    second = font(bold, second_base)
    ttc = struct.pack(">III", 0x74746366, 0x00010000, 2) + struct.pack(">II", 20, second_base)
    with open("corpus/FontFileFuzz/pair.ttc", "wb") as f:
        f.write(ttc + first + second)


if __name__ == "__main__":
    main()
