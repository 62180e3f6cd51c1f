#!/usr/bin/env python3
"""Draws the DRAVE+ brand images (RGBA PNG) with nothing but the standard library.

Shapes are described as coverage functions and sampled 4x4 per pixel for smooth edges.
Run it from this folder to rewrite the PNG files; the build embeds the files as they are.
"""
import math
import struct
import zlib


def png(path, w, h, shade):
    rows = []
    for y in range(h):
        row = bytearray([0])
        for x in range(w):
            acc = [0.0, 0.0, 0.0, 0.0]
            for sy in range(4):
                for sx in range(4):
                    r, g, b, a = shade((x + (sx + 0.5) / 4) / w, (y + (sy + 0.5) / 4) / h)
                    acc[0] += r * a; acc[1] += g * a; acc[2] += b * a; acc[3] += a
            a = acc[3] / 16
            if a > 0:
                row += bytes([round(acc[0] / acc[3]), round(acc[1] / acc[3]), round(acc[2] / acc[3]), round(a * 255)])
            else:
                row += bytes(4)
        rows.append(bytes(row))
    raw = b"".join(rows)

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)

    with open(path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n")
        f.write(chunk(b"IHDR", struct.pack(">IIBBBBB", w, h, 8, 6, 0, 0, 0)))
        f.write(chunk(b"IDAT", zlib.compress(raw, 9)))
        f.write(chunk(b"IEND", b""))


def star(px, py, cx, cy, r, waist):
    """Four-pointed star: inside when |dx|^p + |dy|^p < r^p with a small exponent."""
    dx, dy = abs(px - cx) / r, abs(py - cy) / r
    return dx ** waist + dy ** waist < 1


def brand(aspect):
    # A blue-violet rounded shield with a white four-pointed star and a thin ring.
    def shade(u, v):
        x, y = u, v * aspect
        cx, cy = 0.5, aspect / 2
        d = math.hypot(x - cx, y - cy)
        if d > 0.5:
            return (0, 0, 0, 0)
        if star(x, y, cx, cy, 0.36, 0.55):
            return (255, 255, 255, 1)
        if abs(d - 0.40) < 0.018:
            return (255, 255, 255, 0.45)
        t = v
        return (int(40 + 40 * t), int(90 - 30 * t), int(230 - 20 * t), 1)
    return shade


def imdb_mark(u, v):
    # A gold rounded square with three black bars: a ratings mark, not a copy of any logo.
    r = 0.18
    qx, qy = min(u, 1 - u), min(v, 1 - v)
    if qx < r and qy < r and math.hypot(r - qx, r - qy) > r:
        return (0, 0, 0, 0)
    for i, top in enumerate((0.52, 0.36, 0.22)):
        x0 = 0.22 + i * 0.2
        if x0 <= u <= x0 + 0.14 and top <= v <= 0.78:
            return (18, 18, 18, 1)
    return (245, 197, 24, 1)


def tomato_mark(u, v):
    # A red fruit with a green leaf on top.
    x, y = u, v * 48 / 44
    if math.hypot((x - 0.5) / 0.47, (y - 0.62) / 0.43) < 1:
        shine = math.hypot(x - 0.36, y - 0.5) < 0.09
        return (255, 140, 120, 1) if shine else (226, 38, 28, 1)
    leaf = math.hypot((x - 0.42) / 0.16, (y - 0.2) / 0.07) < 1 or math.hypot((x - 0.6) / 0.14, (y - 0.18) / 0.06) < 1
    if leaf or (0.47 <= x <= 0.53 and 0.06 <= y <= 0.24):
        return (46, 160, 60, 1)
    return (0, 0, 0, 0)


if __name__ == "__main__":
    png("logo.png", 59, 64, brand(64 / 59))
    png("logo_lg.png", 88, 96, brand(96 / 88))
    png("favicon.png", 29, 32, brand(32 / 29))
    png("imdb.png", 48, 48, imdb_mark)
    png("rotten.png", 44, 48, tomato_mark)
