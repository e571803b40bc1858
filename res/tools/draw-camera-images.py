#!/usr/bin/env python3
"""Draws the camera chooser's buttons (Python's standard library only); writes into res/image/."""

import math
import os
import struct
import zlib

RES = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "image")
SS = 4  # samples per pixel along each axis


def segment_distance(px, py, ax, ay, bx, by):
    dx, dy = bx - ax, by - ay
    t = max(0.0, min(1.0, ((px - ax) * dx + (py - ay) * dy) / (dx * dx + dy * dy)))
    return math.hypot(px - (ax + t * dx), py - (ay + t * dy))


def draw(size, segments, width, colour):
    """Anti-aliased strokes with round caps on a transparent square."""
    r, g, b = colour
    rows = []
    for y in range(size):
        row = bytearray([0])
        for x in range(size):
            hits = 0
            for sy in range(SS):
                for sx in range(SS):
                    px, py = x + (sx + 0.5) / SS, y + (sy + 0.5) / SS
                    if any(segment_distance(px, py, *s) <= width / 2 for s in segments):
                        hits += 1
            row += bytes([r, g, b, round(255 * hits / (SS * SS))])
        rows.append(bytes(row))
    return png(size, size, b"".join(rows))


def png(w, h, raw):
    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)

    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", w, h, 8, 6, 0, 0, 0))
            + chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))


def save(name, data):
    with open(os.path.join(RES, name), "wb") as f:
        f.write(data)


def main():
    # Close: a grey cross, drawn at twice the 38-pixel design size.
    save("btn_close_dialog.png", draw(76, [(22, 22, 54, 54), (54, 22, 22, 54)], 5, (0x99, 0x99, 0x99)))
    # Drop-down arrows: a chevron filling its square, down while closed, up while the list is open.
    save("btn_drop_down.png", draw(32, [(3, 9, 16, 23), (16, 23, 29, 9)], 5, (0x66, 0x66, 0x66)))
    save("btn_drop_up.png", draw(32, [(3, 23, 16, 9), (16, 9, 29, 23)], 5, (0x66, 0x66, 0x66)))


if __name__ == "__main__":
    main()
