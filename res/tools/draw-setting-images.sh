#!/usr/bin/env bash
# Draws the settings window's buttons (needs ImageMagick). Run from anywhere; writes into res/image.
# Drawn at twice their design size so they stay sharp on a 3840 wide screen.
set -euo pipefail
img="$(cd "$(dirname "$0")/.." && pwd)/image"

# The close cross is shared with the other dialogs (draw-camera-images.py).

# Colour entry, 68 x 58: a palette with four dabs.
convert -size 136x116 xc:none -fill none -stroke "#999999" -strokewidth 6 \
    -draw "path 'M 68,10 C 20,10 6,52 12,76 C 18,104 52,110 60,92 C 66,78 78,82 86,90 C 100,104 130,86 128,56 C 126,28 102,10 68,10 Z'" \
    -stroke none -fill "#E81123" -draw "circle 44,40 44,30" -fill "#FF8C00" -draw "circle 76,32 76,22" \
    -fill "#10893E" -draw "circle 104,50 104,40" -fill "#0063B1" -draw "circle 34,70 34,60" "PNG32:$img/btn_chang_bg_color.png"

# Own picture, 68 x 58: a framed landscape with a sun.
convert -size 136x116 xc:none -fill none -stroke "#999999" -strokewidth 6 -draw "roundrectangle 8,8 128,108 12,12" \
    -stroke none -fill "#999999" -draw "polygon 16,100 52,54 76,82 92,66 120,100" -draw "circle 96,36 96,24" \
    "PNG32:$img/btn_change_bg_custom.png"
