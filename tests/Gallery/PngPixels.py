#!/usr/bin/env python3
"""Reads pixels of a screenshot (an 8-bit RGB or RGBA PNG, as scripts/xwd2png.py writes them); the
gallery's scenarios and CompareShots.py import read() from here.

  PngPixels.py <png> x,y [x,y ...]        prints each pixel as rrggbb, one per line
  PngPixels.py <png> --dark x,y,w,h N     prints how many pixels of the rectangle have all three
                                          channels below N (text drawn dark on a light box)
  PngPixels.py <png> --light x,y,w,h N    the same for all three above N (light text on a selection)
"""
import struct
import sys
import zlib


def read(path):
    data = open(path, "rb").read()
    pos, chunks = 8, {}
    while pos < len(data):
        size, kind = struct.unpack(">I4s", data[pos:pos + 8])
        chunks[kind] = chunks.get(kind, b"") + data[pos + 8:pos + 8 + size]
        pos += 12 + size
    width, height, _, colour = struct.unpack(">IIBB", chunks[b"IHDR"][:10])
    bpp = {2: 3, 6: 4}[colour]
    raw, stride = zlib.decompress(chunks[b"IDAT"]), width * bpp
    prev, rows = bytearray(stride), []
    for y in range(height):
        kind = raw[y * (stride + 1)]
        line = bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        # An unfiltered row (as the screenshots are written) is read as it stands.
        for i in range(stride if kind else 0):
            a = line[i - bpp] if i >= bpp else 0
            b = prev[i]
            c = prev[i - bpp] if i >= bpp else 0
            p = a + b - c
            paeth = a if abs(p - a) <= min(abs(p - b), abs(p - c)) else (b if abs(p - b) <= abs(p - c) else c)
            line[i] = (line[i] + [0, a, b, (a + b) // 2, paeth][kind]) & 255
        rows.append(line)
        prev = line
    return rows, bpp


def main():
    rows, bpp = read(sys.argv[1])
    pixel = lambda x, y: tuple(rows[y][x * bpp:x * bpp + 3])
    if sys.argv[2] in ("--dark", "--light"):
        x0, y0, w, h = map(int, sys.argv[3].split(","))
        limit = int(sys.argv[4])
        counts = (lambda c: max(c) < limit) if sys.argv[2] == "--dark" else (lambda c: min(c) > limit)
        print(sum(1 for y in range(y0, y0 + h) for x in range(x0, x0 + w) if counts(pixel(x, y))))
        return
    for point in sys.argv[2:]:
        x, y = map(int, point.split(","))
        print("%02x%02x%02x" % pixel(x, y))


if __name__ == "__main__":
    main()
