#!/usr/bin/env bash
# Makes docs/screenshot.png, the README's picture of the editor at work: a
# landscape drawn here with ImageMagick (sky, clouds, sun, hills and a field
# from its plasma fractal with fixed seeds, a little noise and a vignette,
# like a photograph), saved as a 24-bit BMP, opened in the editor on a
# virtual X display, with «Яркость/контраст...» open beside it previewing a
# brighter picture. No window manager runs, so the windows have no
# frames; each is photographed alone and the two are set side by side.
#
#   docs/make-screenshot.sh [BUILD_DIR]     (default: build)
#
# Needs the editor built and what the real-window test uses (Xvfb, xdotool,
# ImageMagick); ./test installs them all.
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD=$(realpath "${1:-build}")
WORK=$(mktemp -d /tmp/bmpedit-docs-XXXXXX)
# The editor runs in a home of its own: it reads and leaves no settings.
. tools/setup.sh
use_fresh_home "$WORK/home"
XVFB_PID=""
EDITOR_PID=""
cleanup() {
    local pid
    for pid in $EDITOR_PID $XVFB_PID; do
        kill "$pid" 2>/dev/null || true
        wait "$pid" 2>/dev/null || true
    done
    rm -rf "$WORK"
}
trap cleanup EXIT

# The picture, 640 x 420.
W=640 H=420
cd "$WORK"
convert -size ${W}x${H} gradient:#2f6fb5-#d8e6f2 sky.png
convert -size ${W}x${H} -seed 7 plasma:fractal -colorspace gray -blur 0x8 -level 45%,75% clouds.png
convert sky.png \( -size ${W}x${H} xc:white \) clouds.png -compose over -composite sky.png
convert -size ${W}x${H} -seed 11 plasma:fractal -colorspace gray -blur 0x3 +level-colors "#3b4a6b","#8fa3c0" hills.png
convert -size ${W}x${H} xc:black -fill white -blur 0x1.2 \
    -draw "path 'M 0,235 C 80,170 160,160 250,215 C 330,140 430,130 520,200 C 570,175 610,180 640,205 L 640,420 L 0,420 Z'" \
    hills-mask.png
convert -size ${W}x${H} -seed 3 plasma:fractal -colorspace gray -blur 0x0.7 +level-colors "#3c6e1f","#b5d96a" field.png
convert field.png \( -size ${W}x${H} gradient:#ffffff-#8a8a8a \) -compose multiply -composite field.png
convert -size ${W}x${H} xc:black -fill white \
    -draw "path 'M 0,265 C 120,240 220,255 320,262 S 520,245 640,255 L 640,420 L 0,420 Z'" -blur 0x1 field-mask.png
convert sky.png \( -size ${W}x${H} xc:none -fill "#fff6d5" -draw "circle 505,85 505,112" -blur 0x6 \) -compose over -composite \
    \( hills.png hills-mask.png -alpha off -compose copy_opacity -composite \) -compose over -composite \
    \( field.png field-mask.png -alpha off -compose copy_opacity -composite \) -compose over -composite \
    -attenuate 0.25 +noise gaussian \( -size ${W}x${H} radial-gradient:white-#9a9a9a \) -compose multiply -composite \
    -alpha off -type TrueColor BMP3:landscape.bmp
cd - >/dev/null

exec 3>"$WORK/display"
Xvfb -displayfd 3 -screen 0 1280x800x24 -nolisten tcp >/dev/null 2>&1 &
XVFB_PID=$!
exec 3>&-
for _ in $(seq 100); do [ -s "$WORK/display" ] && break; sleep 0.1; done
export DISPLAY=":$(head -n1 "$WORK/display")"

# window_named PATTERN: the first window whose caption matches, waited for.
window_named() {
    local window=""
    for _ in $(seq 150); do
        window=$(LC_ALL=C.UTF-8 xdotool search --name "$1" 2>/dev/null | head -n1) && [ -n "$window" ] && break
        sleep 0.1
    done
    [ -n "$window" ] || { echo "no window \"$1\" appeared" >&2; exit 1; }
    echo "$window"
}
QT_QPA_PLATFORM=xcb "$BUILD/bmpedit" "$WORK/landscape.bmp" >/dev/null 2>&1 &
EDITOR_PID=$!
MAIN=$(window_named "landscape\.bmp - ")
xdotool windowmove --sync "$MAIN" 0 0 windowsize --sync "$MAIN" 680 500
xdotool windowfocus --sync "$MAIN" key --clearmodifiers ctrl+b
DIALOG=$(window_named "Яркость/контраст")
xdotool windowmove --sync "$DIALOG" 690 0
# From OK, where the focus starts, Tab thrice reaches the brightness slider.
xdotool windowfocus --sync "$DIALOG" key --clearmodifiers Tab Tab Tab Page_Up
sleep 2   # the preview is computed on a thread; let it show before the photograph

# Each window photographed on its own, side by side on a light grey ground.
import -window "$MAIN" "$WORK/main.png"
import -window "$DIALOG" "$WORK/dialog.png"
convert -background "#d9d9d9" "$WORK/main.png" -size 12x1 xc:"#d9d9d9" "$WORK/dialog.png" -gravity north +append \
    -bordercolor "#d9d9d9" -border 12 docs/screenshot.png
echo "docs/screenshot.png: $(identify -format '%w x %h' docs/screenshot.png)"
