#!/usr/bin/env python3
"""Writes pattern.png: 8 x 6 pixels of straight RGBA whose values follow PatternPixel in
BitmapTest.cpp (red = 30 x, green = 40 y, blue = 10 (x + y), alpha = 255 - 60 ((x + y) % 4)).
No gamma or colour chunks, so decoders give the values as stored."""
import struct
import zlib


def chunk(kind, data):
    return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)


def main():
    width, height = 8, 6
    rows = b""
    for y in range(height):
        rows += b"\x00"
        for x in range(width):
            rows += bytes([30 * x, 40 * y, 10 * (x + y), 255 - 60 * ((x + y) % 4)])
    png = b"\x89PNG\r\n\x1a\n"
    png += chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0))
    png += chunk(b"IDAT", zlib.compress(rows, 9))
    png += chunk(b"IEND", b"")
    with open("pattern.png", "wb") as f:
        f.write(png)


if __name__ == "__main__":
    main()
