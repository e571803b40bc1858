#!/usr/bin/env bash
# Draws the backgrounds of the clock, calendar and quotes tiles and the day marks of the month
# grids (needs ImageMagick). Run from anywhere; writes into res/image/.
set -euo pipefail
res="$(cd "$(dirname "$0")/.." && pwd)"
out="$res/image"

# Tile faces: 946 x 496 rounded panels with a soft edge, each in the colours its texts need.
face() { # name top-colour bottom-colour extra-draw-args...
    local name="$1" top="$2" bottom="$3"
    shift 3
    convert -size 946x496 "gradient:$top-$bottom" \
        \( -size 946x496 xc:none -fill white -draw "roundrectangle 0,0 945,495 36,36" \) \
        -compose CopyOpacity -composite "$@" "PNG32:$out/$name.png"
}
face clock_bg_icon "#FFFFFF" "#EEF1F6" \
    -fill none -stroke "#D35555" -strokewidth 6 -draw "line 64,340 882,340" -stroke none
face calendar_bg_icon "#E86A6A" "#B83C3C" \
    -fill "#FFFFFF26" -draw "roundrectangle 380,16 930,480 28,28"
face famous_bg_icon "#FCF4E6" "#F1DCBC" \
    -fill "#611C1C22" -font DejaVu-Serif-Bold -pointsize 220 -draw "text 40,200 '“'" -draw "text 760,470 '”'"

# Day marks: circles drawn large and scaled down for smooth edges.
mark() { # name size draw-args...
    local name="$1" size="$2"
    shift 2
    convert -size 400x400 xc:none "$@" -resize "${size}x${size}" "PNG32:$out/$name.png"
}
mark icon_calendar_curbg 100 -fill "#FFFFFF40" -stroke white -strokewidth 16 -draw "circle 200,200 200,12"
mark schedule_date_selected 106 -fill "#DE6F6F" -draw "circle 200,200 200,8"
mark schedule_date_today 106 -fill none -stroke "#DE6F6F" -strokewidth 18 -draw "circle 200,200 200,14"
mark date_popup_select_bg 96 -fill "#DE6F6F" -draw "circle 200,200 200,8"
mark date_popup_today_bg 96 -fill none -stroke "#DE6F6F" -strokewidth 18 -draw "circle 200,200 200,14"

# Course-count badge: a dark pill under the day.
convert -size 288x108 xc:none -fill "#00000059" -draw "roundrectangle 0,0 287,107 54,54" -resize 72x27 \
    "PNG32:$out/schedule_date_course_num_bg.png"
