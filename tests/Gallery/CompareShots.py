#!/usr/bin/env python3
"""Compares two screenshots of one window drawn by two renderers; exits 1 when they differ more than
text rasterised two ways can explain.

    CompareShots.py <a.png> <b.png> [difference.png]

A pixel differs when one of its channels differs by more than LEVELS (a few levels of rounding:
cairo and OpenGL blend in different precisions). The differing pixels are grouped into connected
regions (8-neighbours), and each region must look like text drawn two ways. The renderers place and
rasterise text differently by design: the cairo renderer draws a text one pixel higher and with the
padding of the system it stands in for, the OpenGL one puts the glyphs of its atlas exactly below
the point by the ascent, and their antialiasing differs. So every glyph differs, by up to a couple
of pixels of placement, and the regions are the words of the page. Measured on the gallery's pages
(DejaVu Sans 8 to 9 pt, labels 16 to 18 pixels tall): word regions are at most 13 pixels tall, and
at most 83% of a region's box differs (glyph strokes and the gaps between them), except a lone bold
capital two pixels off, which can fill 91% of its 7 x 11 box (70 pixels). Hence a region
fails when
- it is taller than LINE (18) pixels: no line of the pages' text is taller; a control drawn at
  another place or size, or missing, makes a region as tall as the control (buttons are 32 pixels);
- or it is solid: more than SOLID_PIXELS pixels of which more than SOLID_SHARE of its box differs,
  as a flat area in another colour, or a bar or edge one pixel off along its length, gives.
"""
import struct
import sys
import zlib

import PngPixels

LEVELS = 6
LINE = 18
SOLID_PIXELS = 80
SOLID_SHARE = 0.9


def read_png(path):
    rows, bpp = PngPixels.read(path)
    pixels = [[tuple(row[x * bpp:x * bpp + 3]) for x in range(len(row) // bpp)] for row in rows]
    return len(pixels[0]), len(pixels), pixels


def write_png(path, width, height, pixels):
    raw = b"".join(b"\0" + bytes(v for px in row for v in px) for row in pixels)

    def chunk(kind, body):
        return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body) & 0xFFFFFFFF)

    with open(path, "wb") as out:
        out.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)) +
                  chunk(b"IDAT", zlib.compress(raw, 6)) + chunk(b"IEND", b""))


def regions(mask, width, height):
    seen = [[False] * width for _ in range(height)]
    for y in range(height):
        for x in range(width):
            if not mask[y][x] or seen[y][x]:
                continue
            stack, box, count = [(x, y)], [x, y, x, y], 0
            seen[y][x] = True
            while stack:
                cx, cy = stack.pop()
                count += 1
                box = [min(box[0], cx), min(box[1], cy), max(box[2], cx), max(box[3], cy)]
                for dy in (-1, 0, 1):
                    for dx in (-1, 0, 1):
                        nx, ny = cx + dx, cy + dy
                        if 0 <= nx < width and 0 <= ny < height and mask[ny][nx] and not seen[ny][nx]:
                            seen[ny][nx] = True
                            stack.append((nx, ny))
            yield box, count


def main():
    wa, ha, a = read_png(sys.argv[1])
    wb, hb, b = read_png(sys.argv[2])
    if (wa, ha) != (wb, hb):
        print(f"the windows differ in size: {wa}x{ha} and {wb}x{hb}")
        return 1
    mask = [[max(abs(p - q) for p, q in zip(a[y][x], b[y][x])) > LEVELS for x in range(wa)] for y in range(ha)]
    differing = sum(map(sum, mask))
    share = differing / float(wa * ha)
    if len(sys.argv) > 3:
        # The first picture dimmed, with the differing pixels in red.
        write_png(sys.argv[3], wa, ha,
                  [[(255, 0, 0) if mask[y][x] else tuple(v // 3 + 128 for v in a[y][x]) for x in range(wa)]
                   for y in range(ha)])
    failed = []
    for (left, top, right, bottom), count in regions(mask, wa, ha):
        box = (right - left + 1) * (bottom - top + 1)
        if bottom - top + 1 > LINE or (count > SOLID_PIXELS and count > SOLID_SHARE * box):
            failed.append(f"({left}, {top})-({right}, {bottom}), {count} pixels")
    print(f"{differing} pixels differ ({share:.2%} of {wa}x{ha}); {len(failed)} regions are not text")
    for region in failed[:20]:
        print("  " + region)
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
