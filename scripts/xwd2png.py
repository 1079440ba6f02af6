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
    # The channels' places within a pixel: blue first in LSBFirst order, red first otherwise.
    r_at, g_at, b_at = (2, 1, 0) if byte_order == 0 else (stride - 3, stride - 2, stride - 1)
    rows = []
    for row in range(y, y + h):
        start = offset + row * bytes_per_line + x * stride
        line = data[start:start + w * stride]
        out = bytearray(1 + w * 3)
        # Whole channels at a time: a loop per pixel made each screenshot take a second.
        out[1::3] = line[r_at::stride]
        out[2::3] = line[g_at::stride]
        out[3::3] = line[b_at::stride]
        rows.append(bytes(out))
    raw = zlib.compress(b"".join(rows), 6)

    def chunk(kind, body):
        return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body) & 0xFFFFFFFF)

    png = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", w, h, 8, 2, 0, 0, 0))
    png += chunk(b"IDAT", raw) + chunk(b"IEND", b"")
    open(sys.argv[2], "wb").write(png)


main()
