#!/usr/bin/env bash
# Draws the file fast pass window's arrow, refresh mark, tick boxes and cancel button (needs
# ImageMagick). Writes into res/image/. Drawn four times larger and scaled down for smooth edges.
set -euo pipefail
res="$(cd "$(dirname "$0")/.." && pwd)"
out="$res/image"

# The direction arrow between "手机" and "电脑": a long shaft ending in a head, accent colour.
convert -size 444x140 xc:none -stroke "#DE6F6F" -strokewidth 14 -fill none \
    -draw "line 20,70 400,70" -fill "#DE6F6F" -stroke none -draw "polygon 440,70 360,24 360,116" \
    -resize 111x35 "PNG32:$out/file_fast_pass_arraw.png"

# Refresh: an open ring with an arrow head, grey.
convert -size 144x124 xc:none -stroke "#999999" -strokewidth 12 -fill none \
    -draw "arc 22,12 122,112 -40,270" -fill "#999999" -stroke none \
    -draw "polygon 128,14 128,62 82,46" \
    -resize 36x31 "PNG32:$out/file_fast_pass_refresh.png"

# Tick boxes: an empty rounded square, and the accent square with a white tick.
convert -size 120x120 xc:none -fill white -stroke "#BBBBBB" -strokewidth 8 \
    -draw "roundrectangle 6,6 113,113 18,18" -resize 30x30 "PNG32:$out/select_file_pass_normal.png"
convert -size 120x120 xc:none -fill "#DE6F6F" -draw "roundrectangle 2,2 117,117 20,20" \
    -stroke white -strokewidth 14 -fill none -draw "polyline 28,62 52,86 94,38" \
    -resize 30x30 "PNG32:$out/select_file_pass_select.png"

# Cancel: a grey disc with a white cross.
convert -size 120x120 xc:none -fill "#BBBBBB" -draw "circle 60,60 60,2" \
    -stroke white -strokewidth 12 -draw "line 38,38 82,82" -draw "line 82,38 38,82" \
    -resize 30x30 "PNG32:$out/cancel_file_pass.png"
