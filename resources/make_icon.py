#!/usr/bin/env python3
"""Draws the program's icon: a 48 x 48, 32-bit icon file (one image, 9,662 bytes).

With --png FOLDER it also draws the same badge as PNG files for the desktop's icon theme,
FOLDER/SIZExSIZE/apps/NAME.png at the usual sizes, each sampled afresh at its own size.
"""
import math
import struct
import sys
import zlib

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


PNG_SIZES = (16, 22, 24, 32, 48, 64, 128, 256)
PNG_NAME = 'net.zorvelta.Zorvelta'
SAMPLES = 4  # per axis, for smooth edges at every size


def scaled_pixel(x, y, size):
    # The mean of SAMPLES x SAMPLES points of the drawing over this pixel's area, the drawing's
    # 48-pixel grid stretched over size pixels.
    total = [0.0, 0.0, 0.0, 0.0]
    for sy in range(SAMPLES):
        for sx in range(SAMPLES):
            u = (x + (sx + 0.5) / SAMPLES) * SIZE / size - 0.5
            v = (y + (sy + 0.5) / SAMPLES) * SIZE / size - 0.5
            r, g, b, a = pixel(u, v)
            total[0] += r * a
            total[1] += g * a
            total[2] += b * a
            total[3] += a
    n = SAMPLES * SAMPLES
    alpha = total[3] / n
    if alpha == 0:
        return (0, 0, 0, 0)
    return tuple(int(round(c / total[3])) for c in total[:3]) + (int(round(alpha)),)


def write_png(path, size):
    rows = bytearray()
    for y in range(size):
        rows.append(0)  # no filter
        for x in range(size):
            rows += bytes(scaled_pixel(x, y, size))

    def chunk(kind, data):
        return (struct.pack('>I', len(data)) + kind + data +
                struct.pack('>I', zlib.crc32(kind + data) & 0xffffffff))

    header = struct.pack('>IIBBBBB', size, size, 8, 6, 0, 0, 0)  # 8-bit RGBA
    with open(path, 'wb') as f:
        f.write(b'\x89PNG\r\n\x1a\n' + chunk(b'IHDR', header) +
                chunk(b'IDAT', zlib.compress(bytes(rows), 9)) + chunk(b'IEND', b''))


def main_png(folder):
    import os
    for size in PNG_SIZES:
        apps = os.path.join(folder, '%dx%d' % (size, size), 'apps')
        os.makedirs(apps, exist_ok=True)
        write_png(os.path.join(apps, PNG_NAME + '.png'), size)


if __name__ == '__main__':
    if len(sys.argv) > 2 and sys.argv[1] == '--png':
        main_png(sys.argv[2])
    else:
        main(sys.argv[1] if len(sys.argv) > 1 else 'zorvelta.ico')
