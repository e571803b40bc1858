#!/usr/bin/env bash
# Draws the app panel's and the page manager's buttons and the drag sketches of the content tiles
# (needs ImageMagick). Run from anywhere; writes into res/image/.
set -euo pipefail
res="$(cd "$(dirname "$0")/.." && pwd)"
out() { echo "PNG32:$res/image/$1.png"; }

# Row buttons, 40 x 40: a plus to add, a minus to take off the desktop.
convert -size 40x40 xc:none -fill "#DE6F6F" -draw "circle 20,20 20,2" -fill white \
    -draw "rectangle 18,10 22,30" -draw "rectangle 10,18 30,22" "$(out btn_add_app)"
convert -size 40x40 xc:none -fill "#9CA3AF" -draw "circle 20,20 20,2" -fill white \
    -draw "rectangle 10,18 30,22" "$(out btn_del_app)"

# Panel close, 32 x 32, and the search glass, 30 x 30.
for pair in "normal:rgba(255,255,255,0.75)" "pressed:#DE6F6F"; do
    convert -size 32x32 xc:none -stroke "${pair#*:}" -strokewidth 4 -draw "line 6,6 26,26" \
        -draw "line 26,6 6,26" "$(out "btn_close_apppanel_${pair%%:*}")"
done
convert -size 30x30 xc:none -fill none -stroke white -strokewidth 3 -draw "circle 12,12 12,4" \
    -strokewidth 4 -draw "line 18,18 27,27" "$(out search)"

# Page manager: edit pencil and delete cross (30 x 30), edit done tick (35 x 35).
convert -size 30x30 xc:none -fill white -draw "polygon 6,20 19,7 23,11 10,24 5,25" \
    -fill "#DE6F6F" -draw "polygon 20,6 23,3 27,7 24,10" "$(out btn_page_item_edit)"
convert -size 30x30 xc:none -fill "#DE6F6F" -draw "circle 15,15 15,1" -stroke white -strokewidth 3 \
    -draw "line 10,10 20,20" -draw "line 20,10 10,20" "$(out btn_page_item_delete)"
convert -size 35x35 xc:none -fill "#DE6F6F" -draw "circle 17,17 17,1" -fill none -stroke white -strokewidth 4 \
    -draw "polyline 9,18 15,24 26,11" "$(out btn_page_edit_complete)"

# Drag sketches at the tile's design size: a faded card with the kind's outline in it.
sketch() { # name width height draw-args...
    local name="$1" w="$2" h="$3"
    shift 3
    convert -size "${w}x${h}" xc:none -fill "rgba(255,255,255,0.85)" \
        -draw "roundrectangle 4,4 $((w - 5)),$((h - 5)) 24,24" -fill "#DE6F6F" -stroke none "$@" \
        "$(out "sketch_map_$name")"
}
sketch schedule 2400 1530 -draw "rectangle 80,80 2320,220" -fill "rgba(222,111,111,0.35)" \
    -draw "rectangle 80,280 560,1450" -draw "rectangle 620,280 1100,1450" -draw "rectangle 1160,280 1640,1450" \
    -draw "rectangle 1700,280 2320,1450"
sketch recommend_app 1440 1020 -draw "rectangle 420,70 1020,150" -fill "rgba(222,111,111,0.45)" \
    -draw "roundrectangle 230,220 430,420 30,30" -draw "roundrectangle 620,220 820,420 30,30" \
    -draw "roundrectangle 1010,220 1210,420 30,30" -draw "roundrectangle 230,520 430,720 30,30" \
    -draw "roundrectangle 620,520 820,720 30,30" -draw "roundrectangle 1010,520 1210,720 30,30"
sketch welcome_words 3360 255 -draw "rectangle 1180,100 2180,155"
sketch weather 960 510 -draw "circle 240,200 240,110" -fill "rgba(222,111,111,0.45)" \
    -draw "roundrectangle 500,120 860,170 20,20" -draw "roundrectangle 500,230 780,270 20,20" \
    -draw "rectangle 80,380 880,440"
sketch calendar 960 510 -draw "rectangle 60,60 440,140" -fill "rgba(222,111,111,0.45)" \
    -draw "rectangle 60,200 440,440" -draw "rectangle 500,60 900,440"
sketch motto 960 510 -draw "polygon 100,120 180,120 180,200 140,260 110,260 140,200 100,200" \
    -fill "rgba(222,111,111,0.45)" -draw "rectangle 240,160 860,200" -draw "rectangle 240,260 860,300" \
    -draw "rectangle 240,360 640,400"
sketch clock 960 510 -draw "rectangle 120,140 300,300" -draw "rectangle 390,140 570,300" \
    -draw "rectangle 660,140 840,300" -fill "rgba(222,111,111,0.45)" -draw "rectangle 120,380 840,430"
