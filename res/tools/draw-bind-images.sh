#!/usr/bin/env bash
# Draws the step icons of the Android binding dialog (needs ImageMagick). Writes into res/image.
set -euo pipefail
res="$(cd "$(dirname "$0")/.." && pwd)"

# Step 1: a network plug on the accent colour.
convert -size 70x70 xc:none -fill "#DE6F6F" -draw "roundrectangle 0,0 69,69 14,14" \
    -fill white -draw "rectangle 20,18 50,44" -fill "#DE6F6F" -draw "rectangle 25,22 29,30" \
    -draw "rectangle 33,22 37,30" -draw "rectangle 41,22 45,30" \
    -fill white -draw "rectangle 29,44 41,54" -draw "rectangle 33,54 37,62" \
    "PNG32:$res/image/bind_step_icon_1.png"

# Step 2: an app window with a play mark, for starting the board's app.
convert -size 70x70 xc:none -fill "#DE6F6F" -draw "roundrectangle 0,0 69,69 14,14" \
    -fill white -draw "roundrectangle 14,14 56,56 6,6" \
    -fill "#DE6F6F" -draw "polygon 29,24 29,46 47,35" \
    "PNG32:$res/image/bind_step_icon_2.png"
