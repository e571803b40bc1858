#!/usr/bin/env bash
# Draws the pictures of the course dialogs, their pickers and the schedule tile's month arrows
# (needs ImageMagick). Run from anywhere; writes into res/image/. Shapes are drawn four times
# larger and scaled down for smooth edges.
set -euo pipefail
res="$(cd "$(dirname "$0")/.." && pwd)"
out="$res/image"

shape() { # name width height draw-args...
    local name="$1" w="$2" h="$3"
    shift 3
    convert -size "$((w * 4))x$((h * 4))" xc:none "$@" -resize "${w}x${h}" "PNG32:$out/$name.png"
}

# Radio buttons: a grey ring, or an accent ring round an accent dot.
shape radio_off 24 24 -fill none -stroke "#CCCCCC" -strokewidth 8 -draw "circle 48,48 48,6"
shape radio_on 24 24 -fill none -stroke "#DE6F6F" -strokewidth 8 -draw "circle 48,48 48,6" \
    -stroke none -fill "#DE6F6F" -draw "circle 48,48 48,24"

# The date field's calendar mark: a sheet with two rings and a grid line.
shape date_edit_icon 28 25 -fill none -stroke "#999999" -strokewidth 7 \
    -draw "roundrectangle 6,14 106,94 10,10" -draw "line 6,40 106,40" \
    -draw "line 32,4 32,24" -draw "line 80,4 80,24"

# Removing the chosen courseware: a grey disc with a white cross.
shape btn_delete_file 22 22 -fill "#BBBBBB" -draw "circle 44,44 44,2" \
    -stroke white -strokewidth 8 -draw "line 28,28 60,60" -draw "line 60,28 28,60"

# The open-time choice's arrow, closed and open.
shape arrow_down 28 15 -fill none -stroke "#999999" -strokewidth 9 -draw "polyline 8,8 56,52 104,8"
shape arrow_up 28 15 -fill none -stroke "#999999" -strokewidth 9 -draw "polyline 8,52 56,8 104,52"

# Month and year steps of the date popup: one chevron for a month, two for a year.
shape date_popup_month_arrow_left 24 24 -fill none -stroke "#8C8C8C" -strokewidth 8 -draw "polyline 60,16 32,48 60,80"
shape date_popup_month_arrow_right 24 24 -fill none -stroke "#8C8C8C" -strokewidth 8 -draw "polyline 36,16 64,48 36,80"
shape date_popup_year_arrow_left 24 24 -fill none -stroke "#8C8C8C" -strokewidth 8 \
    -draw "polyline 48,16 20,48 48,80" -draw "polyline 76,16 48,48 76,80"
shape date_popup_year_arrow_right 24 24 -fill none -stroke "#8C8C8C" -strokewidth 8 \
    -draw "polyline 20,16 48,48 20,80" -draw "polyline 48,16 76,48 48,80"

# The schedule tile's month steps: white chevrons in a faint ring, for the dark tile.
shape date_arrow_left 54 54 -fill "#FFFFFF1A" -stroke "#FFFFFF66" -strokewidth 6 -draw "circle 108,108 108,6" \
    -fill none -stroke white -strokewidth 14 -draw "polyline 126,64 82,108 126,152"
shape date_arrow_right 54 54 -fill "#FFFFFF1A" -stroke "#FFFFFF66" -strokewidth 6 -draw "circle 108,108 108,6" \
    -fill none -stroke white -strokewidth 14 -draw "polyline 90,64 134,108 90,152"
