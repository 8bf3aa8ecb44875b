#!/usr/bin/env python3
"""Draws the composer's default watermark: a 100 x 100 PNG with an alpha channel.

A round, half-transparent stamp: a soft white disc with an orange ring and a bold "Z",
fading out at the rim, so that it reads on light and dark backgrounds alike.
"""
import math
import struct
import sys
import zlib

SIZE = 100


def coverage(distance):
    """Anti-aliased coverage of a point at a signed distance (negative inside) from an edge."""
    return max(0.0, min(1.0, 0.5 - distance))


def segment_distance(px, py, ax, ay, bx, by):
    dx, dy = bx - ax, by - ay
    t = max(0.0, min(1.0, ((px - ax) * dx + (py - ay) * dy) / (dx * dx + dy * dy)))
    return math.hypot(px - (ax + t * dx), py - (ay + t * dy))


def pixel(x, y):
    px, py = x + 0.5, y + 0.5
    c = SIZE / 2
    r = math.hypot(px - c, py - c)
    disc = coverage(r - 47.0)
    if disc <= 0:
        return (0, 0, 0, 0)
    ring = coverage(abs(r - 42.0) - 3.5)
    # The Z: two bars and a diagonal, each a thick stroke with round ends.
    z = min(segment_distance(px, py, 30, 31, 70, 31), segment_distance(px, py, 30, 69, 70, 69),
            segment_distance(px, py, 69, 32, 31, 68))
    mark = coverage(z - 5.5)
    # Start from the disc, then lay the ring and the Z over it.
    rgb = [250.0, 250.0, 245.0]
    alpha = 0.45 * disc
    for colour, cover, opacity in (((235, 120, 30), ring, 0.95), ((40, 70, 150), mark, 0.95)):
        a = cover * opacity * disc
        out = a + alpha * (1 - a)
        if out > 0:
            rgb = [(colour[i] * a + rgb[i] * alpha * (1 - a)) / out for i in range(3)]
        alpha = out
    return tuple(int(round(v)) for v in rgb) + (int(round(255 * alpha)),)


def chunk(kind, data):
    body = kind + data
    return struct.pack('>I', len(data)) + body + struct.pack('>I', zlib.crc32(body) & 0xFFFFFFFF)


def main(path):
    rows = bytearray()
    for y in range(SIZE):
        rows.append(0)  # filter: none
        for x in range(SIZE):
            rows += bytes(pixel(x, y))
    header = struct.pack('>IIBBBBB', SIZE, SIZE, 8, 6, 0, 0, 0)  # 8-bit RGBA
    png = (b'\x89PNG\r\n\x1a\n' + chunk(b'IHDR', header) +
           chunk(b'IDAT', zlib.compress(bytes(rows), 9)) + chunk(b'IEND', b''))
    with open(path, 'wb') as f:
        f.write(png)


if __name__ == '__main__':
    main(sys.argv[1] if len(sys.argv) > 1 else 'watermark_default.png')
