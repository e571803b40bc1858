#!/usr/bin/env bash
# Draws the desktop's icons, badges and bottom buttons (needs ImageMagick). Run from anywhere;
# writes into res/. Every picture is plain geometry so it can be redrawn at any size.
set -euo pipefail
res="$(cd "$(dirname "$0")/.." && pwd)"

# Kind icons: 140 x 140, a coloured rounded square with a white sign on it.
icon() { # name colour draw-args...
    local name="$1" colour="$2"
    shift 2
    convert -size 140x140 xc:none -fill "$colour" -draw "roundrectangle 6,6 133,133 28,28" \
        -fill white -stroke none "$@" "PNG32:$res/image/$name.png"
}
icon btn_my_computer "#3D8BFD" -draw "roundrectangle 30,36 110,90 6,6" -fill "#3D8BFD" \
    -draw "rectangle 38,44 102,82" -fill white -draw "rectangle 63,90 77,102" -draw "roundrectangle 44,100 96,108 3,3"
icon btn_content_center "#F59E0B" -draw "roundrectangle 32,32 66,66 6,6" -draw "roundrectangle 74,32 108,66 6,6" \
    -draw "roundrectangle 32,74 66,108 6,6" -draw "roundrectangle 74,74 108,108 17,17"
icon btn_cloud_resources "#38BDF8" -draw "circle 58,74 58,52" -draw "circle 86,66 86,38" \
    -draw "circle 104,84 104,68" -draw "roundrectangle 36,72 116,100 14,14"
icon btn_whiteboard "#22C55E" -draw "roundrectangle 28,34 112,96 6,6" -fill "#22C55E" -draw "rectangle 36,42 104,88" \
    -fill none -stroke white -strokewidth 6 -draw "polyline 44,78 60,58 74,72 94,50" -stroke none -fill white \
    -draw "rectangle 66,96 74,112"
icon btn_chuanping "#8B5CF6" -draw "roundrectangle 26,40 114,100 6,6" -fill "#8B5CF6" -draw "rectangle 34,48 106,92" \
    -fill none -stroke white -strokewidth 6 -draw "arc 46,60 94,108 225,315" -draw "arc 58,72 82,96 225,315" \
    -stroke none -fill white -draw "circle 70,86 70,81"
icon btn_projector "#14B8A6" -draw "roundrectangle 30,50 110,104 10,10" -draw "rectangle 54,38 86,52" \
    -fill "#14B8A6" -draw "circle 70,77 70,60" -fill white -draw "circle 70,77 70,68"
icon btn_fast_filetransfer "#EF4444" -draw "polygon 50,30 76,58 60,58 60,84 40,84 40,58 24,58" \
    -draw "polygon 90,110 64,82 80,82 80,56 100,56 100,82 116,82"
icon btn_recycle_bin "#64748B" -draw "roundrectangle 36,40 104,50 3,3" -draw "rectangle 60,30 80,40" \
    -draw "polygon 42,54 98,54 92,110 48,110" -fill "#64748B" -draw "rectangle 58,62 63,100" -draw "rectangle 77,62 82,100"
icon btn_android_manager "#84CC16" -draw "roundrectangle 26,40 70,56 6,6" -draw "roundrectangle 26,48 114,104 8,8"
icon btn_android_setting "#0EA5E9" -draw "circle 70,70 70,32" -fill "#0EA5E9" -draw "circle 70,70 70,56" \
    -fill white -draw "circle 70,70 70,64" -fill "#0EA5E9" -draw "circle 70,70 70,58"
icon btn_schedule "#F97316" -draw "roundrectangle 28,34 112,108 8,8" -fill "#F97316" \
    -draw "rectangle 36,54 104,100" -fill white -draw "rectangle 42,60 60,72" -draw "rectangle 66,60 84,72" \
    -draw "rectangle 42,80 60,92" -draw "rectangle 66,80 84,92"
icon btn_recommend_app "#EC4899" -draw "polygon 70,26 82,56 114,58 90,78 98,110 70,92 42,110 50,78 26,58 58,56"
icon btn_welcome_words "#A855F7" -draw "roundrectangle 26,36 114,92 12,12" -draw "polygon 44,90 62,90 40,110"
icon btn_weather "#06B6D4" -draw "circle 56,58 56,36" -draw "roundrectangle 40,70 114,104 17,17" \
    -draw "circle 84,72 84,50"
icon btn_calendar "#DC2626" -draw "roundrectangle 28,34 112,110 8,8" -fill "#DC2626" -draw "rectangle 36,54 104,102" \
    -fill white -draw "rectangle 44,26 52,44" -draw "rectangle 88,26 96,44" -draw "rectangle 56,64 84,92"
icon btn_motto "#D97706" -draw "polygon 32,52 62,52 62,82 48,104 38,104 48,82 32,82" \
    -draw "polygon 78,52 108,52 108,82 94,104 84,104 94,82 78,82"
icon btn_clock "#6366F1" -draw "circle 70,70 70,28" -fill "#6366F1" -draw "circle 70,70 70,36" \
    -fill none -stroke white -strokewidth 7 -draw "polyline 70,44 70,72 90,84"

# Badges of link and Android entries: 30 x 30.
convert -size 30x30 xc:none -fill white -stroke "#666666" -strokewidth 1 -draw "roundrectangle 1,1 28,28 5,5" \
    -stroke "#3D8BFD" -strokewidth 3 -fill none -draw "polyline 9,21 20,10" -stroke none -fill "#3D8BFD" \
    -draw "polygon 12,8 22,8 22,18" "PNG32:$res/icon/link.png"
convert -size 30x30 xc:none -fill "#3DDC84" -draw "circle 15,15 15,1" -fill white \
    -draw "roundrectangle 8,12 22,22 3,3" -draw "circle 11,9 11,8" -draw "circle 19,9 19,8" "PNG32:$res/icon/android.png"

# Bottom buttons: 100 x 100, a dark disc at rest and the accent colour when pressed.
button() { # name draw-args...
    local name="$1"
    shift
    for pair in "normal:rgba(0,0,0,0.38)" "press:#DE6F6F"; do
        convert -size 100x100 xc:none -fill "${pair#*:}" -draw "circle 50,50 50,3" -fill white -stroke none "$@" \
            "PNG32:$res/image/${name}_${pair%%:*}.png"
    done
}
# Settings: a gear ring with eight teeth.
for state in normal press; do
    colour="rgba(0,0,0,0.38)"
    [[ $state == press ]] && colour="#DE6F6F"
    convert -size 100x100 xc:none -fill "$colour" -draw "circle 50,50 50,3" -fill none -stroke white -strokewidth 8 \
        -draw "circle 50,50 50,33" -strokewidth 10 -draw "line 50,16 50,26" -draw "line 50,74 50,84" \
        -draw "line 16,50 26,50" -draw "line 74,50 84,50" -draw "line 26,26 33,33" -draw "line 67,67 74,74" \
        -draw "line 26,74 33,67" -draw "line 67,33 74,26" "PNG32:$res/image/btn_setting_$state.png"
done
button btn_min -draw "roundrectangle 28,46 72,54 3,3"
button btn_max -fill none -stroke white -strokewidth 7 -draw "rectangle 30,30 70,70"
button btn_logout -fill none -stroke white -strokewidth 7 -draw "arc 26,28 74,76 300,600" -draw "line 50,20 50,50"
button btn_apps -draw "circle 32,32 32,25" -draw "circle 50,32 50,25" -draw "circle 68,32 68,25" \
    -draw "circle 32,50 32,43" -draw "circle 50,50 50,43" -draw "circle 68,50 68,43" \
    -draw "circle 32,68 32,61" -draw "circle 50,68 50,61" -draw "circle 68,68 68,61"
button btn_pages -fill none -stroke white -strokewidth 6 -draw "rectangle 36,24 72,62" -fill white \
    -draw "rectangle 26,38 62,76"
convert -size 100x100 xc:none -fill "rgba(0,0,0,0.38)" -draw "circle 50,50 50,3" -fill white \
    -draw "rectangle 47,24 53,76" -draw "rectangle 24,47 76,53" -draw "polygon 50,14 60,26 40,26" \
    -draw "polygon 50,86 60,74 40,74" -draw "polygon 14,50 26,40 26,60" -draw "polygon 86,50 74,40 74,60" \
    "PNG32:$res/image/btn_move_normal.png"

# The program's icon: 256 x 256.
convert -size 256x256 xc:none -fill "#DE6F6F" -draw "roundrectangle 8,8 247,247 52,52" -fill white \
    -draw "rectangle 72,56 104,168" -draw "rectangle 72,168 184,200" -draw "circle 168,88 168,64" \
    "PNG32:$res/icon/app.png"
