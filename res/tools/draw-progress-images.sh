#!/usr/bin/env bash
# Draws the title buttons of the Android file windows (needs ImageMagick). Writes into res/.
set -euo pipefail
res="$(cd "$(dirname "$0")/.." && pwd)"

# Minimise: a short bar; close: a thin cross; both grey on nothing, drawn at their design size.
convert -size 40x40 xc:none -stroke "#999999" -strokewidth 3 -fill none \
    -draw "line 10,20 30,20" "PNG32:$res/image/btn_file_manage_min.png"
convert -size 40x40 xc:none -stroke "#999999" -strokewidth 3 -fill none \
    -draw "line 11,11 29,29" -draw "line 29,11 11,29" "PNG32:$res/image/btn_file_manage_close.png"

# The file manager's maximise (one frame) and restore (a frame with another behind it).
convert -size 40x40 xc:none -stroke "#999999" -strokewidth 3 -fill none \
    -draw "rectangle 11,11 29,29" "PNG32:$res/image/btn_file_manage_max.png"
convert -size 40x40 xc:none -stroke "#999999" -strokewidth 3 -fill none \
    -draw "polyline 15,11 29,11 29,25" -draw "rectangle 11,15 25,29" "PNG32:$res/image/btn_file_manage_normal.png"
