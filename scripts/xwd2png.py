#!/usr/bin/env python3
"""Converts an X window dump (xwd, 24-bit colour ZPixmap) to PNG, optionally cropped: xwd2png.py IN OUT [x y w h]."""
import struct
import sys
import zlib


def main():
    data = open(sys.argv[1], "rb").read()
    fields = struct.unpack(">25I", data[:100])
    header_size, _, _, depth, width, height = fields[0], fields[1], fields[2], fields[3], fields[4], fields[5]
    byte_order, bits_per_pixel, bytes_per_line, ncolors = fields[7], fields[11], fields[12], fields[19]
    stride = bits_per_pixel // 8
    if bits_per_pixel not in (24, 32) or stride not in (3, 4):
        sys.exit("xwd2png: only 24-bit colour")
    offset = header_size + ncolors * 12
    x, y, w, h = (0, 0, width, height)
    if len(sys.argv) == 7:
        x, y, w, h = (int(v) for v in sys.argv[3:7])
        w, h = min(w, width - x), min(h, height - y)
    rows = []
    for row in range(y, y + h):
        line = data[offset + row * bytes_per_line: offset + (row + 1) * bytes_per_line]
        out = bytearray([0])
        for col in range(x, x + w):
            p = line[col * stride: col * stride + stride]
            b, g, r = (p[0], p[1], p[2]) if byte_order == 0 else (p[-1], p[-2], p[-3])
            out += bytes((r, g, b))
        rows.append(bytes(out))
    raw = zlib.compress(b"".join(rows), 9)

    def chunk(kind, body):
        return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body) & 0xFFFFFFFF)

    png = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", w, h, 8, 2, 0, 0, 0))
    png += chunk(b"IDAT", raw) + chunk(b"IEND", b"")
    open(sys.argv[2], "wb").write(png)


main()
