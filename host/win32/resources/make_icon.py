#!/usr/bin/env python3
"""Draws tavrel.ico, the program's icon (resource 101), from the shield of the tray icon
(app/feature/desktop/assets/tray_icon.svg): seven 32-bit images of 256, 128, 64, 48, 32, 24
and 16 pixels, the largest stored as PNG. Standard library only; run it again after changing
the drawing and check the result in."""
import struct
import sys
import zlib

SIZES = [256, 128, 64, 48, 32, 24, 16]
FROM, TO = (0x7C, 0x3A, 0xED), (0x3B, 0x82, 0xF6)


def cubic(p0, p1, p2, p3, steps=24):
    out = []
    for i in range(1, steps + 1):
        t = i / steps
        a, b, c, d = (1 - t) ** 3, 3 * (1 - t) ** 2 * t, 3 * (1 - t) * t * t, t ** 3
        out.append((a * p0[0] + b * p1[0] + c * p2[0] + d * p3[0], a * p0[1] + b * p1[1] + c * p2[1] + d * p3[1]))
    return out


# The tray icon's two paths in its 64-unit box.
SHIELD = [(32, 4), (56, 13), (56, 30)] + cubic((56, 30), (56, 45), (45, 55), (32, 60)) \
    + cubic((32, 60), (19, 55), (8, 45), (8, 30)) + [(8, 13)]
LETTER = [(20, 22), (44, 22), (44, 28), (35, 28), (35, 46), (29, 46), (29, 28), (20, 28)]


def inside(poly, x, y):
    hit = False
    for (x1, y1), (x2, y2) in zip(poly, poly[1:] + poly[:1]):
        if (y1 > y) != (y2 > y) and x < x1 + (y - y1) * (x2 - x1) / (y2 - y1):
            hit = not hit
    return hit


def render(size, samples=4):
    """Rows top to bottom of (b, g, r, a) pixels."""
    rows = []
    scale = 64.0 / size
    for py in range(size):
        row = []
        for px in range(size):
            acc = [0.0, 0.0, 0.0]
            cover = 0
            for sy in range(samples):
                for sx in range(samples):
                    x = (px + (sx + 0.5) / samples) * scale
                    y = (py + (sy + 0.5) / samples) * scale
                    if not inside(SHIELD, x, y):
                        continue
                    cover += 1
                    if inside(LETTER, x, y):
                        colour = (255, 255, 255)
                    else:
                        t = min(max((x + y) / 128.0, 0.0), 1.0)
                        colour = tuple(FROM[i] + (TO[i] - FROM[i]) * t for i in range(3))
                    for i in range(3):
                        acc[i] += colour[i]
            n = samples * samples
            if cover:
                r, g, b = (round(acc[i] / cover) for i in range(3))
                row.append((b, g, r, round(255 * cover / n)))
            else:
                row.append((0, 0, 0, 0))
        rows.append(row)
    return rows


def png(size, rows):
    raw = b"".join(b"\0" + bytes(c for (b, g, r, a) in row for c in (r, g, b, a)) for row in rows)

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)

    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", size, size, 8, 6, 0, 0, 0))
            + chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))


def dib(size, rows):
    header = struct.pack("<IiiHHIIiiII", 40, size, size * 2, 1, 32, 0, 0, 0, 0, 0, 0)
    pixels = b"".join(bytes(c for px in row for c in px) for row in reversed(rows))
    mask_row = ((size + 31) // 32) * 4
    return header + pixels + b"\0" * (mask_row * size)


def main(path):
    images = []
    for size in SIZES:
        rows = render(size)
        images.append((size, png(size, rows) if size == 256 else dib(size, rows)))
    out = struct.pack("<HHH", 0, 1, len(images))
    offset = 6 + 16 * len(images)
    for size, data in images:
        out += struct.pack("<BBBBHHII", size % 256, size % 256, 0, 0, 1, 32, len(data), offset)
        offset += len(data)
    out += b"".join(data for _, data in images)
    with open(path, "wb") as f:
        f.write(out)


if __name__ == "__main__":
    main(sys.argv[1] if len(sys.argv) > 1 else "tavrel.ico")
