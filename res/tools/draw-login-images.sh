#!/usr/bin/env bash
# Draws the pictures of the sign-in page (needs ImageMagick). Run from anywhere; writes into res/.
set -euo pipefail
res="$(cd "$(dirname "$0")/.." && pwd)"
mkdir -p "$res/image/login"

# Password eye: an open eye with its pupil, and the same eye struck through.
eye=(-stroke white -strokewidth 5 -fill none -draw "bezier 8,60 60,10 112,60" -draw "bezier 8,60 60,110 112,60")
convert -size 120x120 xc:none "${eye[@]}" -fill white -draw "circle 60,60 60,44" \
    "PNG32:$res/image/btn_phone_eye_open.png"
convert -size 120x120 xc:none "${eye[@]}" -draw "line 20,100 100,20" "PNG32:$res/image/btn_phone_eye_close.png"

# Clear button inside an editor: a light disc with a dark cross.
convert -size 120x120 xc:none -fill "rgba(255,255,255,0.75)" -draw "circle 60,60 60,8" \
    -stroke "#333333" -strokewidth 9 -draw "line 40,40 80,80" -draw "line 80,40 40,80" \
    "PNG32:$res/image/login/btn_input_clear.png"

# Register link arrow and the organisation drop-down arrow.
convert -size 80x80 xc:none -stroke white -strokewidth 8 -fill none -draw "polyline 28,12 56,40 28,68" \
    "PNG32:$res/image/login/btn_register_arrow.png"
convert -size 80x80 xc:none -stroke white -strokewidth 8 -fill none -draw "polyline 12,28 40,56 68,28" \
    "PNG32:$res/image/login/btn_arrow_down.png"

# Organisation icon: a building with windows on a rounded red tile.
args=(-fill "#DE6F6F" -draw "roundrectangle 0,0 239,239 40,40" -fill white -draw "rectangle 64,56 176,200")
for y in 76 112 148; do
    for x in 82 130; do
        args+=(-fill "#DE6F6F" -draw "rectangle $x,$y $((x + 28)),$((y + 22))")
    done
done
args+=(-fill "#DE6F6F" -draw "rectangle 104,170 136,200")
convert -size 240x240 xc:none "${args[@]}" "PNG32:$res/image/login/icon_mechanism.png"

# QR placeholder: a pale square with a faint grid of modules; refresh button: a white circular
# arrow on a red disc.
args=(-fill "#F2F2F2" -draw "rectangle 0,0 469,469" -fill "#E2E2E2")
for y in $(seq 30 40 430); do
    for x in $(seq 30 40 430); do
        if (( (x * 7 + y * 3) % 3 )); then args+=(-draw "rectangle $x,$y $((x + 26)),$((y + 26))"); fi
    done
done
convert -size 470x470 xc:none "${args[@]}" "PNG32:$res/image/login/bg_null_qr_code.png"
convert -size 240x240 xc:none -fill "#DE6F6F" -draw "circle 120,120 120,4" \
    -stroke white -strokewidth 16 -fill none -draw "arc 60,60 180,180 300,240" \
    -stroke none -fill white -draw "polygon 150,38 196,70 142,96" \
    "PNG32:$res/image/login/btn_refrush_code.png"

# The grey password eye of the reset dialog (the close cross comes from draw-camera-images.py).
geye=(-stroke "#999999" -strokewidth 5 -fill none -draw "bezier 8,60 60,10 112,60" -draw "bezier 8,60 60,110 112,60")
convert -size 120x120 xc:none "${geye[@]}" -fill "#999999" -draw "circle 60,60 60,44" \
    "PNG32:$res/image/btn_eye_open.png"
convert -size 120x120 xc:none "${geye[@]}" -draw "line 20,100 100,20" "PNG32:$res/image/btn_eye_close.png"
