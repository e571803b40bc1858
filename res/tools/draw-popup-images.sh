#!/usr/bin/env bash
# Draws the pictures of the shared popups (needs ImageMagick). Run from anywhere; writes into res/.
set -euo pipefail
res="$(cd "$(dirname "$0")/.." && pwd)"
tmp="$(mktemp -d)"
trap 'rm -rf "$tmp"' EXIT

# Close button: a thin cross, grey at rest and darker when pressed.
for pair in "btn_close_cloud:#999999" "btn_close_cloud_press:#555555"; do
    name="${pair%%:*}"
    colour="${pair#*:}"
    convert -size 56x56 xc:none -stroke "$colour" -strokewidth 5 -fill none \
        -draw "line 10,10 46,46" -draw "line 46,10 10,46" "PNG32:$res/image/$name.png"
done

# Busy animation: twelve dots on a ring, the brightest one walking round, on black.
frames=12
for ((f = 0; f < frames; f++)); do
    args=()
    for ((i = 0; i < frames; i++)); do
        age=$(((f - i + frames) % frames))
        level=$((255 - age * 17))
        read -r cx cy < <(awk -v i="$i" -v n="$frames" 'BEGIN { a = 2 * 3.14159265 * i / n; printf "%d %d\n", 104 + 72 * sin(a), 104 - 72 * cos(a) }')
        args+=(-fill "rgb($level,$level,$level)" -draw "circle $cx,$cy $((cx + 13)),$cy")
    done
    convert -size 208x208 xc:black "${args[@]}" "$tmp/frame$(printf %02d "$f").png"
done
convert -delay 8 -loop 0 "$tmp"/frame*.png "$res/icon/loading.gif"
