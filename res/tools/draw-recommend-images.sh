#!/usr/bin/env bash
# Draws the pictures of the recommended applications (needs ImageMagick). Run from anywhere;
# writes into res/image. 280 x 280, the size the not-installed hint shows them at; the tile
# shows them at half that. Plain geometry: a coloured rounded square with a white sign.
set -euo pipefail
img="$(cd "$(dirname "$0")/.." && pwd)/image"
round="stroke-linecap round stroke-linejoin round"

icon() { # name colour draw-args...
    local name="$1" colour="$2"
    shift 2
    convert -size 280x280 xc:none -fill "$colour" -draw "roundrectangle 12,12 267,267 56,56" \
        -fill white -stroke none "$@" "PNG32:$img/$name.png"
}

# A desk: its top, two legs and a drawer.
icon recommend_smart_desk "#3D8BFD" -draw "roundrectangle 56,92 224,124 10,10" -draw "rectangle 76,124 100,204" \
    -draw "rectangle 180,124 204,204" -draw "roundrectangle 112,140 168,172 6,6"
# Two screens joined by a link.
icon recommend_far_link "#22C55E" -draw "roundrectangle 44,76 124,136 8,8" -draw "roundrectangle 156,144 236,204 8,8" \
    -fill none -stroke white -strokewidth 12 -draw "$round path 'M 84,150 L 84,174 L 144,174'" \
    -draw "$round path 'M 196,130 L 196,106 L 136,106'"
# A row of books.
icon recommend_lecture_vault "#F59E0B" -draw "rectangle 60,72 92,208" -draw "rectangle 104,88 136,208" \
    -draw "polygon 150,96 178,88 214,200 186,208" -draw "rectangle 52,212 228,224"
# A cloud.
icon recommend_portal "#38BDF8" -draw "circle 116,148 116,104" -draw "circle 172,132 172,76" \
    -draw "circle 208,168 208,136" -draw "roundrectangle 72,144 232,200 28,28"
# A play sign in a round frame.
icon recommend_lesson_cast "#EF4444" -fill none -stroke white -strokewidth 14 -draw "circle 140,140 140,64" \
    -stroke none -fill white -draw "polygon 120,104 184,140 120,176"
# Four screens in a grid.
icon recommend_central_control "#8B5CF6" -draw "roundrectangle 56,60 132,120 8,8" \
    -draw "roundrectangle 148,60 224,120 8,8" -draw "roundrectangle 56,144 132,204 8,8" \
    -draw "roundrectangle 148,144 224,204 8,8" -draw "rectangle 84,212 196,222"
# A folder with a cloud on it.
icon recommend_cloud_resources "#14B8A6" -draw "roundrectangle 48,72 128,104 10,10" \
    -draw "roundrectangle 48,88 232,212 14,14" -fill "#14B8A6" -draw "circle 126,158 126,134" \
    -draw "circle 158,148 158,116" -draw "roundrectangle 104,154 186,184 14,14"
# Three dots.
icon recommend_more "#64748B" -draw "circle 84,140 84,118" -draw "circle 140,140 140,118" -draw "circle 196,140 196,118"
# A clock face.
icon recommend_coming "#A855F7" -fill none -stroke white -strokewidth 14 -draw "circle 140,140 140,66" \
    -draw "$round path 'M 140,96 L 140,144 L 176,164'"
