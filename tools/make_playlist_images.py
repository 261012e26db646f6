#!/usr/bin/env python3
"""Draws the playlist's pictures as 24-bit BMP files:

- Bitmap_panels.bmp (240 x 129): the row strip, three bands 36 px high at
  y = 0 (the current row), 38 (even rows) and 76 (odd rows);
- playlist_background.bmp (100 x 100): the tile below the last row.

Run from the repository's root: python3 tools/make_playlist_images.py
"""
import struct
import sys


def bmp(width, height, pixel):
    """A bottom-up 24-bit BMP; pixel(x, y) gives (r, g, b) with y from the top."""
    stride = (width * 3 + 3) & ~3
    rows = []
    for y in range(height - 1, -1, -1):
        row = bytearray()
        for x in range(width):
            r, g, b = pixel(x, y)
            row += bytes((b, g, r))
        row += b"\0" * (stride - width * 3)
        rows.append(bytes(row))
    data = b"".join(rows)
    header = struct.pack("<2sIHHI", b"BM", 54 + len(data), 0, 0, 54)
    info = struct.pack("<IiiHHIIiiII", 40, width, height, 1, 24, 0, len(data), 2835, 2835, 0, 0)
    return header + info + data


def mix(a, b, t):
    return tuple(round(a[i] + (b[i] - a[i]) * t) for i in range(3))


BANDS = [
    # top, colour at the top, colour at the bottom, left edge marker
    (0, (46, 74, 110), (34, 55, 84), (69, 168, 255)),
    (38, (47, 51, 61), (38, 41, 50), None),
    (76, (40, 44, 53), (32, 35, 43), None),
]
SEPARATOR = (20, 22, 27)


def panels(x, y):
    for top, c0, c1, marker in BANDS:
        if top <= y < top + 36:
            r = y - top
            if r == 35:
                return SEPARATOR
            if r == 0:
                return mix(c0, (255, 255, 255), 0.08)
            if marker and x < 3:
                return marker
            return mix(c0, c1, r / 34)
    return (0, 0, 0)


def background(x, y):
    base = (21, 23, 28)
    # A faint diagonal weave.
    if (x + y) % 10 == 0 or (x - y) % 10 == 0:
        return (25, 27, 33)
    return base


def main():
    out = sys.argv[1] if len(sys.argv) > 1 else "resources/playlist"
    with open(f"{out}/Bitmap_panels.bmp", "wb") as f:
        f.write(bmp(240, 129, panels))
    with open(f"{out}/playlist_background.bmp", "wb") as f:
        f.write(bmp(100, 100, background))


if __name__ == "__main__":
    main()
