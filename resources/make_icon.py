#!/usr/bin/env python3
"""Draws the program's icon: a 48 x 48, 32-bit icon file (one image, 9,662 bytes)."""
import math
import struct
import sys

SIZE = 48


def pixel(x, y):
    # A round teal badge with a light "Z" across it, soft edges.
    cx = cy = (SIZE - 1) / 2
    r = math.hypot(x - cx, y - cy)
    edge = max(0.0, min(1.0, 22.5 - r))
    if edge <= 0:
        return (0, 0, 0, 0)
    t = y / (SIZE - 1)
    base = (int(20 + 30 * t), int(150 - 50 * t), int(170 - 40 * t))
    # The Z: top bar, bottom bar, diagonal.
    in_z = (13 <= x <= 34 and 12 <= y <= 16) or (13 <= x <= 34 and 31 <= y <= 35) or (
        12 <= y <= 35 and abs((x - 13) - (35 - y) * 21 / 23) <= 2.6)
    rgb = (245, 240, 220) if in_z else base
    return rgb + (int(255 * edge),)


def main(path):
    xor = bytearray()
    for y in range(SIZE - 1, -1, -1):  # bottom-up rows
        for x in range(SIZE):
            r, g, b, a = pixel(x, y)
            xor += bytes((b, g, r, a))
    and_mask = bytes(8 * SIZE)  # 48 bits a row, padded to 8 bytes; alpha does the masking
    header = struct.pack('<IiiHHIIiiII', 40, SIZE, SIZE * 2, 1, 32, 0, len(xor) + len(and_mask),
                         0, 0, 0, 0)
    image = header + xor + and_mask
    icondir = struct.pack('<HHH', 0, 1, 1)
    entry = struct.pack('<BBBBHHII', SIZE, SIZE, 0, 0, 1, 32, len(image), 6 + 16)
    with open(path, 'wb') as f:
        f.write(icondir + entry + image)


if __name__ == '__main__':
    main(sys.argv[1] if len(sys.argv) > 1 else 'zorvelta.ico')
