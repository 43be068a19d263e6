#!/usr/bin/env python3
"""Draws the launchers' application icon (launcher.ico): a night-sky disc with a ringed planet and
a star, at 16, 32 and 48 pixels, 32-bit with alpha. Run it again after changing the drawing."""
import math
import struct
import sys

SKY = (22, 34, 74)
RIM = (92, 126, 196)
PLANET = (236, 178, 84)
RING = (250, 232, 190)
STAR = (255, 255, 255)


def coverage(inside, x, y, samples=4):
    """Fraction of the pixel (x, y) for which inside(u, v) holds, on a samples x samples grid."""
    hits = 0
    for i in range(samples):
        for j in range(samples):
            if inside(x + (i + 0.5) / samples, y + (j + 0.5) / samples):
                hits += 1
    return hits / (samples * samples)


def blend(under, over, amount):
    return tuple(round(u + (o - u) * amount) for u, o in zip(under, over))


def draw(size):
    """Rows from the top, each pixel (r, g, b, a)."""
    c = size / 2
    r_disc = size / 2 - 0.5
    r_planet = size * 0.2
    px, py = size * 0.46, size * 0.56
    tilt = math.radians(-20)

    def disc(u, v):
        return (u - c) ** 2 + (v - c) ** 2 <= r_disc ** 2

    def rim(u, v):
        d = math.hypot(u - c, v - c)
        return r_disc - max(1.0, size / 24) <= d <= r_disc

    def planet(u, v):
        return (u - px) ** 2 + (v - py) ** 2 <= r_planet ** 2

    def ring(u, v):
        # An ellipse band around the planet, hidden where it passes behind it (upper half).
        du, dv = u - px, v - py
        x = du * math.cos(tilt) - dv * math.sin(tilt)
        y = du * math.sin(tilt) + dv * math.cos(tilt)
        e = (x / (r_planet * 1.9)) ** 2 + (y / (r_planet * 0.55)) ** 2
        band = 0.72 <= e <= 1.0
        return band and not (y < 0 and planet(u, v))

    def star(u, v):
        sx, sy, arm, half = size * 0.74, size * 0.26, size * 0.13, max(0.5, size / 40)
        return (abs(u - sx) <= half and abs(v - sy) <= arm) or (abs(v - sy) <= half and abs(u - sx) <= arm)

    rows = []
    for y in range(size):
        row = []
        for x in range(size):
            a = coverage(disc, x, y)
            colour = SKY
            colour = blend(colour, RIM, coverage(rim, x, y))
            colour = blend(colour, PLANET, coverage(planet, x, y))
            colour = blend(colour, RING, coverage(ring, x, y))
            colour = blend(colour, STAR, coverage(star, x, y))
            row.append(colour + (round(255 * a),))
        rows.append(row)
    return rows


def dib(size):
    """A BITMAPINFOHEADER image as an icon holds it: colour rows bottom-up, then the AND mask."""
    rows = draw(size)
    header = struct.pack("<IiiHHIIiiII", 40, size, size * 2, 1, 32, 0, 0, 0, 0, 0, 0)
    pixels = b"".join(bytes((b, g, r, a)) for row in reversed(rows) for (r, g, b, a) in row)
    mask_row = ((size + 31) // 32) * 4
    mask = bytearray()
    for row in reversed(rows):
        bits = bytearray(mask_row)
        for x, (_, _, _, a) in enumerate(row):
            if a == 0:
                bits[x // 8] |= 0x80 >> (x % 8)
        mask += bits
    return header + pixels + bytes(mask)


def main(path):
    sizes = (16, 32, 48)
    images = [dib(s) for s in sizes]
    out = struct.pack("<HHH", 0, 1, len(images))
    offset = 6 + 16 * len(images)
    for s, img in zip(sizes, images):
        out += struct.pack("<BBBBHHII", s, s, 0, 0, 1, 32, len(img), offset)
        offset += len(img)
    out += b"".join(images)
    with open(path, "wb") as f:
        f.write(out)


if __name__ == "__main__":
    main(sys.argv[1] if len(sys.argv) > 1 else "launcher.ico")
