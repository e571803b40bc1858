#!/usr/bin/env bash
# Renders the weather tile's pictures from the SVG drawings in
# tools/weather/ (needs rsvg-convert from librsvg2-bin). Run from anywhere; writes into res/.
# Each drawing is at least as large as its widget on the 3840-wide design canvas.
set -euo pipefail
res="$(cd "$(dirname "$0")/.." && pwd)"
src="$res/tools/weather"
mkdir -p "$res/image/weather"
for svg in "$src"/*.svg; do
    name="$(basename "$svg" .svg)"
    out="$res/image/weather/$name.png"
    rsvg-convert --format=png --output="$out" "$svg"
done
