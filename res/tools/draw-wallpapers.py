#!/usr/bin/env python3
"""Draws the seven desktop wallpapers res/image/wallpaper0.jpg ... wallpaper6.jpg.

Needs python3-numpy and ImageMagick (for the JPEG encoding). Every scene is soft: gradients,
far ridges and glows, darker towards the edges, so the desktop's white tile names stay readable.
Run from anywhere; the output is deterministic.
"""
import os
import subprocess
import sys

import numpy as np

W, H = 1920, 1020
RES = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "image")
X = np.arange(W, dtype=np.float64)
Y = np.arange(H, dtype=np.float64)[:, None]


def rgb(hex_colour):
    h = hex_colour.lstrip("#")
    return np.array([int(h[i:i + 2], 16) for i in (0, 2, 4)], dtype=np.float64) / 255.0


def vertical(stops):
    """A sky: [(fraction of the height, colour), ...] blended linearly."""
    ys = np.array([s[0] for s in stops]) * (H - 1)
    cols = np.array([rgb(s[1]) for s in stops])
    t = np.arange(H, dtype=np.float64)
    column = np.stack([np.interp(t, ys, cols[:, c]) for c in range(3)], axis=1)
    return np.repeat(column[:, None, :], W, axis=1)


def profile(seed, base, amplitude, octaves=5, roughness=0.5, lowest=1.5):
    """A ridge line: base height (fraction of H) plus a sum of sines with random phases."""
    rng = np.random.default_rng(seed)
    h = np.zeros(W)
    amp, freq = 1.0, lowest
    total = 0.0
    for _ in range(octaves):
        h += amp * np.sin(2 * np.pi * freq * X / W + rng.uniform(0, 2 * np.pi))
        h += amp * 0.5 * np.sin(2 * np.pi * freq * 1.7 * X / W + rng.uniform(0, 2 * np.pi))
        total += amp * 1.5
        amp *= roughness
        freq *= 2.1
    return (base + amplitude * h / total) * H


def fill_below(img, line, colour, softness=1.5, shade=None):
    """Paints colour under the ridge line with a soft edge; shade darkens it towards the bottom."""
    cover = np.clip((Y - line[None, :]) / softness + 0.5, 0.0, 1.0)[..., None]
    col = np.broadcast_to(rgb(colour), img.shape).copy()
    if shade is not None:
        depth = np.clip((Y - line[None, :]) / (H * 0.35), 0.0, 1.0)[..., None]
        col = col * (1.0 - shade * depth)
    return img * (1.0 - cover) + col * cover


def glow(img, cx, cy, radius, colour, strength):
    d2 = ((X[None, :] - cx) ** 2 + (Y - cy) ** 2) / (radius ** 2)
    a = (strength * np.exp(-d2))[..., None]
    return img * (1.0 - a) + rgb(colour) * a


def blob(img, cx, cy, rx, ry, colour, strength):
    d2 = ((X[None, :] - cx) / rx) ** 2 + ((Y - cy) / ry) ** 2
    a = (strength * np.exp(-d2))[..., None]
    return img * (1.0 - a) + rgb(colour) * a


def mist(img, top, bottom, colour, strength):
    t = np.clip((Y - top) / max(bottom - top, 1.0), 0.0, 1.0)
    a = (strength * np.sin(np.pi * t) ** 2)[..., None] * np.ones((1, W, 1))
    return img * (1.0 - a) + rgb(colour) * a


def vignette(img, amount=0.28):
    nx = (X[None, :] / W - 0.5) * 2
    ny = (Y / H - 0.5) * 2
    v = 1.0 - amount * np.clip((nx ** 2 + ny ** 2) / 2.0, 0, 1)
    return img * v[..., None]


def dawn():
    img = vertical([(0, "#16213f"), (0.35, "#34487a"), (0.58, "#8a7392"), (0.7, "#c28a72")])
    img = glow(img, W * 0.68, H * 0.66, H * 0.28, "#e8b088", 0.45)
    ridges = [(11, 0.56, 0.05, "#7283ad"), (12, 0.62, 0.06, "#56668f"), (13, 0.69, 0.06, "#3d4b73"),
              (14, 0.77, 0.07, "#2a3558"), (15, 0.86, 0.06, "#1a2240")]
    for i, (seed, base, amp, colour) in enumerate(ridges):
        img = fill_below(img, profile(seed, base, amp, roughness=0.45), colour, softness=1.2 + 2 * (4 - i) / 4)
        img = mist(img, base * H - 10, base * H + 90, "#8d94b6", 0.18 if i < 3 else 0.08)
    return vignette(img)


def dusk_sea():
    horizon = 0.6
    img = vertical([(0, "#1d1942"), (0.3, "#3c2e69"), (0.5, "#8a4f7d"), (horizon, "#d67a56"),
                    (horizon + 0.001, "#4b3566"), (1.0, "#120f28")])
    img = glow(img, W * 0.4, H * horizon, H * 0.2, "#f6b27e", 0.6)
    # The sun's path on the water: a soft column broken by slow horizontal ripples.
    below = (Y > H * horizon)
    ripple = 0.5 + 0.5 * np.sin(Y * 0.35 + np.sin(X[None, :] * 0.013) * 3.0)
    column = np.exp(-((X[None, :] - W * 0.4) / (W * 0.05 + (Y - H * horizon).clip(0) * 0.25)) ** 2)
    fade = np.exp(-((Y - H * horizon).clip(0) / (H * 0.22)))
    a = (below * column * fade * (0.35 + 0.35 * ripple))[..., None]
    img = img * (1 - a) + rgb("#f3a070") * a
    img = fill_below(img, profile(21, horizon - 0.015, 0.012, octaves=3), "#2b2147", softness=1.0) * (~below)[..., None] \
        + img * below[..., None]
    return vignette(img)


def hills():
    img = vertical([(0, "#1a4460"), (0.45, "#3d7890"), (0.62, "#7fa9a6")])
    img = glow(img, W * 0.25, H * 0.3, H * 0.35, "#cfe2d8", 0.15)
    ridges = [(31, 0.58, 0.04, "#6b9a8c", 3), (32, 0.64, 0.06, "#4f8a64", 2), (33, 0.72, 0.07, "#3c7450", 2),
              (34, 0.8, 0.08, "#2b5c3d", 1.5), (35, 0.9, 0.07, "#1b4029", 1.5)]
    for seed, base, amp, colour, soft in ridges:
        img = fill_below(img, profile(seed, base, amp, octaves=3, roughness=0.35, lowest=0.8), colour,
                         softness=soft, shade=0.25)
    return vignette(img)


def aurora():
    img = vertical([(0, "#040818"), (0.55, "#0a1f3a"), (1.0, "#0f2c42")])
    rng = np.random.default_rng(41)
    for k, (base, colour, strength) in enumerate([(0.3, "#2fd6a0", 0.55), (0.38, "#2bb7c9", 0.4),
                                                   (0.24, "#7a6ad8", 0.25)]):
        centre = (base + 0.06 * np.sin(2 * np.pi * (X / W * (1.2 + 0.3 * k)) + rng.uniform(0, 6))
                  + 0.02 * np.sin(2 * np.pi * X / W * 4.3 + rng.uniform(0, 6))) * H
        # Curtains fall off slowly above the band and quickly below it.
        d = Y - centre[None, :]
        falloff = np.where(d < 0, np.exp(-(d / (H * 0.12)) ** 2), np.exp(-(d / (H * 0.03)) ** 2))
        rays = 0.88 + 0.12 * np.sin(X[None, :] * 0.05 + np.sin(X[None, :] * 0.004) * 8)
        a = (strength * falloff * rays)[..., None]
        img = img * (1 - a) + rgb(colour) * a
    stars = rng.integers(0, [W, int(H * 0.6)], size=(140, 2))
    for sx, sy in stars:
        img[sy, sx] = img[sy, sx] * 0.4 + rgb("#dfe8ff") * 0.6 * rng.uniform(0.5, 1.0)
    img = fill_below(img, profile(42, 0.8, 0.06, roughness=0.5), "#0b1524", softness=1.2)
    img = fill_below(img, profile(43, 0.88, 0.05, roughness=0.5), "#060c17", softness=1.0)
    return vignette(img, 0.2)


def mesh():
    img = vertical([(0, "#1c2452"), (1.0, "#2a1f4d")])
    for cx, cy, rx, ry, colour, s in [(0.15, 0.2, 0.45, 0.55, "#3a5fb0", 0.8), (0.8, 0.25, 0.45, 0.5, "#7b4fa6", 0.75),
                                      (0.65, 0.85, 0.5, 0.45, "#b8587f", 0.6), (0.2, 0.9, 0.45, 0.4, "#2a8a96", 0.6),
                                      (0.5, 0.5, 0.3, 0.3, "#5a5fc0", 0.35)]:
        img = blob(img, cx * W, cy * H, rx * W, ry * H, colour, s)
    return vignette(img, 0.2)


def dunes():
    img = vertical([(0, "#2e2446"), (0.3, "#6b3f5f"), (0.52, "#a95c50"), (0.6, "#c9795e")])
    img = glow(img, W * 0.72, H * 0.58, H * 0.22, "#f4bc86", 0.45)
    layers = [(51, 0.6, 0.03, "#a85f48"), (52, 0.67, 0.05, "#8f4b3a"), (53, 0.76, 0.06, "#74392e"),
              (54, 0.87, 0.06, "#552820")]
    for seed, base, amp, colour in layers:
        line = profile(seed, base, amp, octaves=2, roughness=0.3, lowest=0.9)
        img = fill_below(img, line, colour, softness=1.2, shade=0.35)
        # The sunlit side of each dune crest.
        slope = np.gradient(line)
        lit = np.clip(-slope * 0.6, 0, 1)[None, :] * np.exp(-((Y - line[None, :]).clip(0) / 22.0)) * (Y > line)
        a = (0.45 * lit)[..., None]
        img = img * (1 - a) + rgb("#e79a6a") * a
    return vignette(img)


def lake():
    shore = 0.66
    img = vertical([(0, "#263e49"), (0.4, "#50707b"), (0.62, "#8ea2a3")])
    img = fill_below(img, profile(61, 0.5, 0.05, roughness=0.45), "#667e86", softness=3)
    img = fill_below(img, profile(62, 0.56, 0.04, roughness=0.45), "#4d6670", softness=2)
    # A line of pines: a low ridge with a saw of narrow peaks on top.
    rng = np.random.default_rng(63)
    base = profile(64, shore - 0.03, 0.015, octaves=3)
    teeth = np.zeros(W)
    x = 0
    while x < W:
        width = rng.uniform(14, 30)
        height = rng.uniform(25, 70)
        xs = np.arange(int(x), min(int(x + width), W))
        teeth[xs] = np.maximum(teeth[xs], height * (1 - np.abs((xs - x - width / 2) / (width / 2))))
        x += width * rng.uniform(0.5, 0.9)
    trees = base - teeth
    upper = fill_below(img, trees, "#20363a", softness=1.2)
    upper = mist(upper, (shore - 0.1) * H, shore * H, "#7f9394", 0.2)
    cut = int(shore * H)
    out = upper.copy()
    # The lake mirrors the shore, darker and rippled.
    depth = H - cut
    src = np.clip(cut - 1 - np.arange(depth), 0, cut - 1)
    ripple = (np.sin(np.arange(depth) * 0.9) * np.linspace(0.5, 4, depth)).astype(int)
    for i in range(depth):
        out[cut + i] = np.roll(upper[src[i]], ripple[i]) * (0.62 - 0.2 * i / depth)
    out[cut:] = out[cut:] * 0.8 + rgb("#1a2c33") * 0.2
    return vignette(out)


SCENES = [dawn, dusk_sea, hills, aurora, mesh, dunes, lake]


def write_jpeg(img, path):
    rng = np.random.default_rng(7)
    # Half a level of noise keeps the long gradients from banding in 8 bits.
    data = np.clip(img * 255.0 + rng.uniform(-0.6, 0.6, img.shape), 0, 255).astype(np.uint8)
    header = b"P6 %d %d 255\n" % (W, H)
    subprocess.run(["convert", "ppm:-", "-sampling-factor", "4:2:0", "-strip", "-quality", "88", path],
                   input=header + data.tobytes(), check=True)


def main():
    only = {int(a) for a in sys.argv[1:]}
    for n, scene in enumerate(SCENES):
        if only and n not in only:
            continue
        img = np.clip(scene(), 0.0, 1.0)
        lum = (img @ np.array([0.2126, 0.7152, 0.0722])).mean()
        path = os.path.join(RES, "wallpaper%d.jpg" % n)
        write_jpeg(img, path)
        print("%s mean luminance %.2f" % (os.path.relpath(path), lum))


if __name__ == "__main__":
    main()
