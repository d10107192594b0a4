#!/usr/bin/env bash
# Makes docs/rotated.png, the README's picture of a rotation: the project's
# own icon, drawn as a 24-bit BMP, turned by 30 degrees with the batch tool
# (growing the image to fit), then shown by the editor in a virtual X window
# and photographed.
#
#   docs/make-rotated-picture.sh [BUILD_DIR]     (default: build)
#
# Needs the editor built and what the real-window test uses (Xvfb, xdotool,
# ImageMagick) plus rsvg-convert; ./test installs them all.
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

# The picture: the icon on white, 24 bits a pixel, then turned.
rsvg-convert --width 180 --height 180 --background-color white --output "$WORK/icon.png" \
    data/io.github.bmpedit.BmpEdit.svg
convert "$WORK/icon.png" -alpha off -type TrueColor "BMP3:$WORK/icon.bmp"
"$BUILD/bmpedit-batch" --background 9FC5E8 --rotate 30,resize "$WORK/icon.bmp" "$WORK/turned.bmp"

exec 3>"$WORK/display"
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp >/dev/null 2>&1 &
XVFB_PID=$!
exec 3>&-
for _ in $(seq 100); do [ -s "$WORK/display" ] && break; sleep 0.1; done
export DISPLAY=":$(head -n1 "$WORK/display")"

QT_QPA_PLATFORM=xcb "$BUILD/bmpedit" "$WORK/turned.bmp" >/dev/null 2>&1 &
EDITOR_PID=$!
WINDOW=""
for _ in $(seq 150); do
    WINDOW=$(xdotool search --name "turned\.bmp - " 2>/dev/null | head -n1) && [ -n "$WINDOW" ] && break
    sleep 0.1
done
[ -n "$WINDOW" ] || { echo "the editor's window did not appear" >&2; exit 1; }
xdotool windowsize --sync "$WINDOW" 380 310
sleep 1   # let the window repaint at its new size before the photograph
import -window "$WINDOW" docs/rotated.png
echo "docs/rotated.png: $(identify -format '%w x %h' docs/rotated.png)"
