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

# Round ends and corners for the strokes below.
round="stroke-linecap round stroke-linejoin round"

# Welcome-words style buttons, 48 x 48: a grey letter at rest, a white one on the accent colour
# when the style is on. Letters are plain strokes, so they need no font.
style_button() { # name draw-args...
    local name="$1"
    shift
    convert -size 96x96 xc:none -fill none -stroke "#666666" -strokewidth 8 "$@" "PNG32:$img/$name.png"
    convert -size 96x96 xc:none -stroke none -fill "#DE6F6F" -draw "roundrectangle 2,2 93,93 14,14" \
        -fill none -stroke white -strokewidth 8 "$@" "PNG32:$img/${name}_select.png"
}
style_button btn_bold -strokewidth 12 \
    -draw "$round path 'M 32,20 L 32,76 L 55,76 A 14,14 0 0 0 55,48 L 32,48 M 32,48 L 52,48 A 14,14 0 0 0 52,20 L 32,20'"
style_button btn_ltalics -draw "$round path 'M 44,20 L 68,20 M 56,20 L 42,76 M 30,76 L 54,76'"
style_button btn_underline -draw "$round path 'M 30,16 L 30,50 A 18,18 0 0 0 66,50 L 66,16 M 24,82 L 72,82'"

# Font colour, 48 x 48: a letter A over a colour bar; pressed, white on the accent colour.
letter_a="$round path 'M 28,66 L 48,14 L 68,66 M 36,46 L 60,46'"
convert -size 96x96 xc:none -fill none -stroke "#666666" -strokewidth 8 -draw "$letter_a" -stroke none \
    -fill "#DE6F6F" -draw "roundrectangle 18,76 78,88 4,4" "PNG32:$img/btn_font_color.png"
convert -size 96x96 xc:none -stroke none -fill "#DE6F6F" -draw "roundrectangle 2,2 93,93 14,14" -fill none \
    -stroke white -strokewidth 8 -draw "$letter_a" -stroke none -fill white -draw "roundrectangle 18,76 78,88 4,4" \
    "PNG32:$img/btn_font_color_select.png"
