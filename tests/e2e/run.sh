#!/usr/bin/env bash
# The real editor in a real X window: starts it on a virtual X server of its
# own (Xvfb, no window manager), finds its window by the caption, drives it
# with key presses and the mouse (xdotool), takes screenshots (ImageMagick's
# import) and compares pixels of the picture area with what must be there;
# xclip plays another program on the clipboard.
#
#   tests/e2e/run.sh BMPEDIT CLOSE_WINDOW [WORK_DIR [INSTALLED_BMPEDIT]]
#
# CLOSE_WINDOW is tests/e2e/CloseWindow.cpp built: it asks a window to close
# as a window manager's close box does. Screenshots and logs stay in WORK_DIR
# (default: a temporary folder) for a look after a failure. INSTALLED_BMPEDIT,
# bin/bmpedit of an install prefix, is started with a file on its command
# line at the end.
#
# Steps are plain calls of the functions below; a step that fails ends the
# run with a message. No fixed waits: everything polls with a timeout.
set -euo pipefail

BMPEDIT=$(realpath "$1")
CLOSE_WINDOW=$(realpath "$2")
WORK=${3:-$(mktemp -d /tmp/bmpedit-e2e-XXXXXX)}
INSTALLED_BMPEDIT=${4:+$(realpath "$4")}
mkdir -p "$WORK"
rm -f "$WORK"/*.png "$WORK"/*.log
# The editors keep where their windows were put in settings of this run's
# own, which start empty: the first start is a first start.
export XDG_CONFIG_HOME="$WORK/config"
rm -rf "$XDG_CONFIG_HOME"

# The editors run in a home of their own, made afresh: they read none of the
# user's settings and leave none behind.
. "$(dirname "$0")/../../tools/setup.sh"
use_fresh_home "$WORK/home"

CAPTION_SUFFIX=" - Редактор изображений"
WHITE="255 255 255"
# The scroll area's colour around a smaller picture: QPalette::Dark of Qt's
# default palette.
DARK="159 159 159"

XVFB_PID=""
EDITOR_PID=""
CLIP_PID=""
WINDOW=""
SHOT=""

cleanup() {
    trap - ERR
    set +e
    local pid
    for pid in $CLIP_PID $EDITOR_PID $XVFB_PID; do
        kill "$pid" 2>/dev/null
        wait "$pid" 2>/dev/null
    done
    return 0
}
trap cleanup EXIT
trap "exit 143" TERM INT HUP
# A command that fails outside a check ends the run (set -e) with its line,
# never silently; -E: in the steps' functions too, but not in the command
# substitutions, whose failures the checks around them judge.
set -E
trap '[ "$BASH_SUBSHELL" -gt 0 ] || fail "line $LINENO: \"$BASH_COMMAND\" ended with status $?"' ERR

fail() {
    echo "e2e: FAILED: $*" >&2
    [ -n "$SHOT" ] && echo "e2e: last screenshot: $SHOT" >&2
    [ -f "$WORK/editor.log" ] && sed 's/^/editor: /' "$WORK/editor.log" >&2
    exit 1
}

# poll SECONDS COMMAND...: runs COMMAND every 0.1 s until it succeeds; fails
# after SECONDS.
poll() {
    local seconds=$1; shift
    local deadline=$((SECONDS + seconds))
    until "$@"; do
        [ "$SECONDS" -lt "$deadline" ] || return 1
        sleep 0.1
    done
}

start_x() {
    # -displayfd picks a free display number and tells it when the server is
    # up; -noreset keeps the server as it is when the first editor, its last
    # client, ends, rather than starting it over while the next one connects.
    exec 3>"$WORK/display"
    Xvfb -displayfd 3 -noreset -screen 0 1280x1024x24 -nolisten tcp >"$WORK/xvfb.log" 2>&1 &
    XVFB_PID=$!
    exec 3>&-
    poll 20 test -s "$WORK/display" || fail "Xvfb did not start"
    export DISPLAY=":$(head -n1 "$WORK/display")"
}

# xdotool matches the Russian captions in a UTF-8 locale, whatever the
# caller's.
xdotool() {
    LC_ALL=C.UTF-8 command xdotool "$@"
}

# start_editor [PROGRAM [ARGUMENT...]]: the editor under test by default,
# with no locale at all, as in a container: its captions must come out right
# by themselves. The installed editor gets the caller's locale.
start_editor() {
    local program=${1:-$BMPEDIT}
    [ $# -gt 0 ] && shift
    local no_locale=()
    [ "$program" = "$BMPEDIT" ] && no_locale=(-u LC_ALL -u LC_CTYPE -u LANG -u LANGUAGE)
    env "${no_locale[@]}" QT_QPA_PLATFORM=xcb "$program" "$@" >"$WORK/editor.log" 2>&1 &
    EDITOR_PID=$!
}

# find_window NAME: waits for the top-level window whose caption is NAME and
# makes it the current WINDOW.
window_named() {
    kill -0 "$EDITOR_PID" 2>/dev/null || fail "the editor ended before its window appeared"
    FOUND=$(xdotool search --name "^$1\$" 2>/dev/null | head -n1)
    [ -n "$FOUND" ]
}
window_gone() {
    ! window_named "$1"
}
find_window() {
    poll 30 window_named "$1" || fail "no window with the caption \"$1\""
    WINDOW=$FOUND
}

# resize WIDTH HEIGHT: sets the window's size and waits until it has it.
has_size() {
    xdotool getwindowgeometry "$WINDOW" 2>/dev/null | grep -q "Geometry: $1x$2\$"
}
resize() {
    xdotool windowsize "$WINDOW" "$1" "$2"
    poll 10 has_size "$1" "$2" || fail "the window did not take the size $1 x $2"
}

# press KEY...: gives the window the keyboard focus and presses the keys
# (xdotool key names: ctrl+i, Escape, Return, alt+F4...).
press() {
    xdotool windowfocus --sync "$WINDOW"
    xdotool key --clearmodifiers "$@"
}

# close: asks the window to close as a close box does.
close() {
    "$CLOSE_WINDOW" "$WINDOW" || fail "could not send the close request"
}

# expect_exit: waits for the editor to end and checks that it ended well.
editor_gone() {
    ! kill -0 "$EDITOR_PID" 2>/dev/null
}
expect_exit() {
    poll 20 editor_gone || fail "the editor did not end"
    local status=0
    wait "$EDITOR_PID" || status=$?
    EDITOR_PID=""
    [ "$status" -eq 0 ] || fail "the editor ended with status $status"
}

# shot NAME: a screenshot of the window into $WORK/NAME.png (the current SHOT).
shot() {
    SHOT="$WORK/$1.png"
    import -window "$WINDOW" "$SHOT" 2>>"$WORK/import.log" || return 1
}

# pixel X Y: the "R G B" of a pixel of the current screenshot.
pixel() {
    convert "$SHOT" -crop "1x1+$1+$2" +repage -depth 8 rgb:- 2>/dev/null | od -An -tu1 | xargs
}

# find_picture_area: the top-left of the scroll area's picture, found on
# the start-up image as the first pure white pixel in reading order (the
# menu bar, frames and status bar have none); kept in AREA_X, AREA_Y for the
# later steps, since the picture always starts there.
white_origin() {
    shot start-up || return 1
    read -r AREA_X AREA_Y < <(convert "$SHOT" -depth 8 txt:- |
        awk -F'[,: ]+' '/#FFFFFF/ { print $1, $2; found = 1; exit } END { exit !found }')
}
find_picture_area() {
    poll 15 white_origin || fail "no white picture in the window"
    # Only the scroll area's frame lies between the picture and the window's
    # left edge, and only the menu bar and the frame above it.
    [ "$AREA_X" -le 2 ] && [ "$AREA_Y" -le 40 ] ||
        fail "the picture starts at ($AREA_X, $AREA_Y), not at the top left of the scroll area"
}

# expect_pixel X Y "R G B" WHAT: checks one pixel of the current screenshot.
expect_pixel() {
    local seen
    seen=$(pixel "$1" "$2")
    [ "$seen" = "$3" ] || fail "$4: pixel ($1, $2) is ($seen), expected ($3)"
}

# run_length X Y DX DY "R G B": how many pixels of the colour follow one
# another in the current screenshot from (X, Y) on, stepping by (DX, DY),
# one of which is 0.
run_length() {
    local geometry
    if [ "$3" -ne 0 ]; then geometry="2000x1+$1+$2"; else geometry="1x2000+$1+$2"; fi
    convert "$SHOT" -crop "$geometry" +repage -depth 8 txt:- |
        awk -v want="$5" 'NR > 1 { split($0, a, "[()]"); split(a[2], c, ",");
            if (int(c[1]) " " int(c[2]) " " int(c[3]) != want) exit; n++ } END { print n + 0 }'
}

# picture_fills NAME "R G B": a screenshot (NAME.png) whose picture area
# holds a square of the colour larger than 512 that fills the area's height
# (below it the status bar, not the area's dark colour) with the dark area
# right of it.
FILLED=0
picture_fills() {
    shot "$1" || return 1
    local width height
    width=$(run_length "$AREA_X" "$AREA_Y" 1 0 "$2")
    height=$(run_length "$AREA_X" "$AREA_Y" 0 1 "$2")
    FILLED=$height
    [ "$width" -eq "$height" ] && [ "$height" -gt 512 ] &&
    [ "$(pixel $((AREA_X + width)) "$AREA_Y")" = "$DARK" ] &&
    [ "$(pixel "$AREA_X" $((AREA_Y + height)))" != "$DARK" ] &&
    [ "$(pixel $((AREA_X + width)) $((AREA_Y + height - 1)))" = "$DARK" ]
}
expect_fill() {
    poll 15 picture_fills "$@" || fail "$1: the picture does not fill the area's height with a square of ($2)"
}

# picture_shows NAME WIDTH HEIGHT "R G B": a screenshot (NAME.png) whose
# picture area holds a WIDTH x HEIGHT block of the colour, with the scroll
# area's dark colour right of it and below it.
picture_shows() {
    local width=$2 height=$3 colour=$4 x=$AREA_X y=$AREA_Y
    shot "$1" || return 1
    [ "$(pixel "$x" "$y")" = "$colour" ] &&
    [ "$(pixel $((x + width - 1)) "$y")" = "$colour" ] &&
    [ "$(pixel "$x" $((y + height - 1)))" = "$colour" ] &&
    [ "$(pixel $((x + width - 1)) $((y + height - 1)))" = "$colour" ] &&
    [ "$(pixel $((x + width / 2)) $((y + height / 2)))" = "$colour" ] &&
    [ "$(pixel $((x + width)) "$y")" = "$DARK" ] &&
    [ "$(pixel $((x + width)) $((y + height - 1)))" = "$DARK" ] &&
    [ "$(pixel "$x" $((y + height)))" = "$DARK" ] &&
    [ "$(pixel $((x + width - 1)) $((y + height)))" = "$DARK" ] &&
    [ "$(pixel $((x + width + 20)) $((y + height + 20)))" = "$DARK" ]
}

# expect_picture NAME WIDTH HEIGHT "R G B": waits until the picture area
# shows a WIDTH x HEIGHT block of the colour on the dark scroll area.
expect_picture() {
    poll 15 picture_shows "$@" ||
        fail "$1: the picture area does not show a $2 x $3 block of ($4) on ($DARK)"
}

# caption_pattern TEXT: TEXT as a pattern that xdotool's --name matches
# literally.
caption_pattern() {
    printf '%s' "$1" | sed 's/[][\\.*^$+?(){}|]/\\&/g'
}

# dialog_of_editor: a visible window of the current editor other than the
# main window (CAPTION), kept in FOUND.
dialog_of_editor() {
    local window
    FOUND=""
    for window in $(xdotool search --onlyvisible --pid "$EDITOR_PID" 2>/dev/null); do
        [ "$(xdotool getwindowname "$window" 2>/dev/null)" != "$CAPTION" ] && FOUND=$window && return 0
    done
    return 1
}

# copy_and_paste_between_editors: Ctrl+C in one editor, Ctrl+V in a second
# one, Ctrl+S there under a new name; the saved file has the bytes of the
# file the first one opened. An X clipboard is served by the program that
# copied, so the first editor stays open until the second has pasted.
copy_and_paste_between_editors() {
    local batch source saved source_pid source_window
    batch="$(dirname "$BMPEDIT")/bmpedit-batch"
    source="$WORK/to copy.bmp"
    saved="$WORK/pasted.bmp"
    rm -f "$saved"
    # Many colours, and rows with padding (the rotation makes it 47 wide).
    "$batch" new:37,23,FF0000 --background 0000FF --rotate 30,resize --blur "$source" ||
        fail "could not draw $source"
    start_editor "$BMPEDIT" "$source"
    find_window "$(caption_pattern "$source")$CAPTION_SUFFIX"
    press ctrl+c
    source_pid=$EDITOR_PID
    source_window=$WINDOW

    start_editor
    CAPTION="Безымянный$CAPTION_SUFFIX"
    find_window "$CAPTION"
    press ctrl+v
    press ctrl+s
    poll 15 dialog_of_editor || fail "Ctrl+S after Ctrl+V opened no save dialog"
    WINDOW=$FOUND
    press ctrl+a
    xdotool type --delay 5 "$saved"
    press Return
    find_window "$(caption_pattern "$saved")$CAPTION_SUFFIX"
    cmp "$source" "$saved" || fail "the pasted and saved picture differs from the copied file"
    close
    expect_exit

    EDITOR_PID=$source_pid
    WINDOW=$source_window
    close
    expect_exit
}

# serve FILE TARGET: another program (xclip) takes the clipboard and offers
# the bytes of FILE as TARGET, until the next serve.
clipboard_offers() {
    xclip -selection clipboard -t TARGETS -o 2>/dev/null | grep -qx "$1"
}
serve() {
    stop_serving
    xclip -quiet -selection clipboard -t "$2" -i "$1" >/dev/null 2>&1 &
    CLIP_PID=$!
    poll 30 clipboard_offers "$2" || fail "xclip did not offer $1 as $2"
}
stop_serving() {
    [ -n "$CLIP_PID" ] || return 0
    # xclip may have ended already: an editor that refuses a transfer part
    # way through leaves it with nothing to serve.
    kill "$CLIP_PID" 2>/dev/null || true
    wait "$CLIP_PID" 2>/dev/null || true
    CLIP_PID=""
}

# paste_refused WHAT: Ctrl+V in the current editor window shows an error
# box, which Return closes.
paste_refused() {
    local main=$WINDOW
    press ctrl+v
    find_window "Ошибка"
    press Return
    poll 10 window_gone "Ошибка" || fail "$1: the error box did not close"
    WINDOW=$main
}

# paste_from_other_programs: pictures another program offers on the
# clipboard. What is no picture, or too large a one, is refused with a
# message, more data than any picture takes without being read (the
# editor's memory stays small); a large picture handed over in pieces
# comes in exactly.
paste_from_other_programs() {
    local saved="$WORK/pasted noise.bmp" peak
    rm -f "$saved"
    start_editor
    CAPTION="Безымянный$CAPTION_SUFFIX"
    find_window "$CAPTION"
    resize 640 480

    convert -size 60x40 plasma: "$WORK/whole.png" && head -c 2000 "$WORK/whole.png" >"$WORK/cut.png" &&
        convert -size 3000x10 xc:red "$WORK/wide.png" && head -c $((260 << 20)) /dev/zero >"$WORK/zeros" &&
        convert -size 1500x1100 xc: +noise Random -depth 8 "$WORK/noise.png" || fail "could not draw the pictures to paste"
    serve "$WORK/cut.png" image/png
    paste_refused "a PNG cut short"
    serve "$WORK/wide.png" image/png
    paste_refused "a PNG 3000 wide"
    serve "$WORK/zeros" image/png
    paste_refused "260 MB that are no picture"
    rm -f "$WORK/zeros"
    peak=$(awk '/^VmHWM:/ { print $2 }' "/proc/$EDITOR_PID/status")
    [ "$peak" -lt $((128 << 10)) ] || fail "the editor took $peak kB at its peak: the refused data was read"
    expect_picture refused-pastes 256 256 "$WHITE"

    # Some 5 MB: xclip hands it over in pieces of about 1 MB.
    serve "$WORK/noise.png" image/png
    press ctrl+v
    press ctrl+s
    poll 15 dialog_of_editor || fail "Ctrl+S after pasting the noise opened no save dialog"
    WINDOW=$FOUND
    press ctrl+a
    xdotool type --delay 5 "$saved"
    press Return
    find_window "$(caption_pattern "$saved")$CAPTION_SUFFIX"
    [ "$(compare -metric AE "$WORK/noise.png" "$saved" null: 2>&1)" = "0" ] ||
        fail "the pasted noise differs from the picture offered"
    stop_serving
    close
    expect_exit
}

# recover_after_a_kill: a changed picture outlives an editor killed with
# SIGKILL. The next editor asks whether to bring it back (Yes is the
# default); Yes shows it under its file name, in place of the file named on
# its command line, and Ctrl+S saves it there. A copy answered No (Esc) is
# gone, and the file named on the command line opens; an editor that ends
# normally leaves nothing behind.
RECOVERY="$WORK/state/bmpedit/recovery"
copy_written() {
    compgen -G "$RECOVERY/*.picture" >/dev/null
}
no_copy_left() {
    ! compgen -G "$RECOVERY/*" >/dev/null
}
kill_editor() {
    kill -KILL "$EDITOR_PID"
    wait "$EDITOR_PID" 2>/dev/null || true
    EDITOR_PID=""
}
recover_after_a_kill() {
    local batch picture expected other
    batch="$(dirname "$BMPEDIT")/bmpedit-batch"
    picture="$WORK/to recover.bmp"
    expected="$WORK/recovered-expected.bmp"
    other="$WORK/named on the command line.bmp"
    "$batch" new:37,23,FF0000 --background 0000FF --rotate 30,resize "$picture" &&
        "$batch" --invert "$picture" "$expected" && "$batch" new:5,5 "$other" || fail "could not draw $picture"

    start_editor "$BMPEDIT" "$picture"
    CAPTION="$(caption_pattern "$picture")$CAPTION_SUFFIX"
    find_window "$CAPTION"
    press ctrl+i
    press ctrl+i
    press ctrl+z
    poll 15 copy_written || fail "no recovery copy was written after a change"
    press alt+F4
    find_window "Предупреждение"
    # Killed while it asks whether to save: the copy holds the change.
    kill_editor
    copy_written || fail "the recovery copy went with the killed editor"

    start_editor "$BMPEDIT" "$other"
    find_window "Предупреждение"
    press Return
    find_window "$CAPTION"
    press ctrl+s
    poll 15 cmp -s "$picture" "$expected" 2>/dev/null ||
        { cmp "$picture" "$expected"; fail "Ctrl+S after the recovery did not save the recovered picture"; }
    close
    expect_exit
    no_copy_left || fail "an editor that ended normally left $(ls "$RECOVERY")"

    # A copy answered No is gone, and the editor starts as usual.
    start_editor "$BMPEDIT" "$picture"
    find_window "$CAPTION"
    press ctrl+i
    poll 15 copy_written || fail "no recovery copy was written after a change"
    kill_editor
    start_editor "$BMPEDIT" "$other"
    find_window "Предупреждение"
    press Escape
    find_window "$(caption_pattern "$other")$CAPTION_SUFFIX"
    close
    expect_exit
    no_copy_left || fail "the copy answered No is still there: $(ls "$RECOVERY")"
}

# outline_at X Y: the pixel (X, Y) of the picture as shown is black or white
# in a new screenshot: the selection's outline lies on it.
outline_at() {
    local seen
    shot selection || return 1
    seen=$(pixel $((AREA_X + $1)) $((AREA_Y + $2)))
    [ "$seen" = "0 0 0" ] || [ "$seen" = "$WHITE" ]
}

# shown_size WIDTH HEIGHT: in a new screenshot the picture, of no dark
# pixel, ends WIDTH pixels right of and HEIGHT below its top left corner.
shown_size() {
    shot zoomed || return 1
    [ "$(pixel $((AREA_X + $1 - 1)) $((AREA_Y + $2 - 1)))" != "$DARK" ] &&
    [ "$(pixel $((AREA_X + $1)) "$AREA_Y")" = "$DARK" ] &&
    [ "$(pixel "$AREA_X" $((AREA_Y + $2)))" = "$DARK" ]
}

# select_crop_and_save: at 300 %, a drag with the mouse from inside the
# picture to beyond its bottom right corner selects from the pixel corner
# nearest to where it began up to the picture's corner; Ctrl+Shift+X
# crops to it and Ctrl+S saves: the file has the bytes of the batch tool's
# --crop of the same picture. The picture is 37 wide (rows with padding),
# the crop 7 wide (rows with other padding), and has no black or white
# pixel, so that the outline shows.
select_crop_and_save() {
    local batch picture expected
    batch="$(dirname "$BMPEDIT")/bmpedit-batch"
    picture="$WORK/to crop.bmp"
    expected="$WORK/cropped-expected.bmp"
    "$batch" new:37,23,FF0000 --background 0000FF --rotate 30 --blur "$picture" &&
        "$batch" --crop 30,10,7,13 "$picture" "$expected" || fail "could not draw $picture"
    start_editor "$BMPEDIT" "$picture"
    CAPTION="$(caption_pattern "$picture")$CAPTION_SUFFIX"
    find_window "$CAPTION"
    resize 640 480
    # Three steps in: 150, 200 and 300 %, every pixel a 3 x 3 square. The
    # drag begins a third of a pixel right of and below corner (30, 10).
    press ctrl+plus ctrl+plus ctrl+plus
    poll 10 shown_size 111 69 || fail "the picture was not shown at 300 %, 111 x 69"
    xdotool mousemove --window "$WINDOW" $((AREA_X + 91)) $((AREA_Y + 31)) mousedown 1 \
        mousemove --window "$WINDOW" $((AREA_X + 150)) $((AREA_Y + 100)) \
        mousemove --window "$WINDOW" $((AREA_X + 300)) $((AREA_Y + 200)) mouseup 1
    poll 10 outline_at 90 30 || fail "no outline at the selection's top left corner"
    outline_at 110 68 || fail "no outline at the selection's bottom right corner, the picture's"
    press ctrl+shift+x
    press ctrl+s
    poll 15 cmp -s "$picture" "$expected" 2>/dev/null ||
        { cmp "$picture" "$expected"; fail "the cropped and saved picture differs from the batch tool's crop"; }
    close
    expect_exit
}

# --- The run ---------------------------------------------------------------

start_x
# The recovery copies go to a folder of the test's own.
rm -rf "$WORK/state"
export XDG_STATE_HOME="$WORK/state"
start_editor
find_window "Безымянный$CAPTION_SUFFIX"
# A file size limit must fail a save, not kill the editor with the user's
# work: the editor ignores SIGXFSZ (25, bit 24 of the mask).
sig_ignored=$(awk '/^SigIgn:/ { print $2 }' "/proc/$EDITOR_PID/status")
(( (16#$sig_ignored >> 24) & 1 )) || fail "the editor does not ignore SIGXFSZ (SigIgn $sig_ignored)"
# At the size it starts with, the window shows the whole start-up picture
# and the scroll area's colour right of it and below it.
find_picture_area
expect_picture start-up 256 256 "$WHITE"

# An inversion, taken back.
press ctrl+i
expect_picture inverted 256 256 "0 0 0"
press ctrl+z
expect_picture undone 256 256 "$WHITE"

# The brightness dialog shows its result on the picture before OK. From OK,
# where the focus starts, Tab thrice reaches the brightness slider; Page Down
# moves it to -20, which maps white to 204. The dialog is moved off the
# picture so that the screenshots see it.
MAIN_WINDOW=$WINDOW
open_brightness() {
    WINDOW=$MAIN_WINDOW
    press ctrl+b
    find_window "Яркость/контраст"
    xdotool windowmove --sync "$WINDOW" 860 640
    press Tab Tab Tab Page_Down
}
# end_brightness KEY: ends the brightness dialog with KEY pressed in it, and
# makes the main window the current one again.
end_brightness() {
    find_window "Яркость/контраст"
    press "$1"
    poll 10 window_gone "Яркость/контраст" || fail "the brightness dialog did not close on $1"
    WINDOW=$MAIN_WINDOW
}
open_brightness
WINDOW=$MAIN_WINDOW
expect_picture brightness-preview 256 256 "204 204 204"
# Esc puts the picture back; nothing to undo.
end_brightness Escape
expect_picture brightness-cancelled 256 256 "$WHITE"
# OK keeps the previewed picture as one step.
open_brightness
end_brightness Return
expect_picture brightness-applied 256 256 "204 204 204"
press ctrl+z
expect_picture brightness-undone 256 256 "$WHITE"

# Two steps in, 150 % and 200 %: every pixel a 2 x 2 square, the picture
# 512 x 512. The window goes to the screen's corner, clear of the dialog.
xdotool windowmove --sync "$WINDOW" 0 0
resize 800 700
press ctrl+plus ctrl+plus
expect_picture zoomed-in 512 512 "$WHITE"
press ctrl+0
expect_picture actual-size 256 256 "$WHITE"
# Zoom to fit enlarges the picture by whatever factor fills the window.
press ctrl+shift+j
expect_fill fitted "$WHITE"
press ctrl+0
expect_picture fit-undone 256 256 "$WHITE"

# While the brightness dialog is open, the preview behind it is zoomed by
# the keys pressed in the dialog and by Ctrl+wheel over the picture.
open_brightness
press ctrl+shift+j
WINDOW=$MAIN_WINDOW
expect_fill preview-fitted "204 204 204"
find_window "Яркость/контраст"
press ctrl+0
WINDOW=$MAIN_WINDOW
expect_picture preview-actual-size 256 256 "204 204 204"
xdotool mousemove --window "$MAIN_WINDOW" $((AREA_X + 100)) $((AREA_Y + 100)) keydown ctrl click 4 keyup ctrl
expect_picture preview-wheel 384 384 "204 204 204"
end_brightness Escape
expect_picture preview-ended 384 384 "$WHITE"
press ctrl+0
expect_picture preview-zoom-undone 256 256 "$WHITE"

# The pixel under the mouse is named at the right of the status bar, anew
# as the mouse moves, and no longer once it is off the picture.
status_of() {
    xdotool mousemove --window "$MAIN_WINDOW" "$2" "$3"
    sleep 0.3
    shot "$1" || fail "no screenshot"
    convert "$SHOT" -gravity SouthEast -crop 380x20+0+0 +repage -depth 8 rgb:- | md5sum
}
off=$(status_of pixel-off $((AREA_X + 500)) $((AREA_Y + 100)))
on=$(status_of pixel-on $((AREA_X + 10)) $((AREA_Y + 10)))
elsewhere=$(status_of pixel-elsewhere $((AREA_X + 200)) $((AREA_Y + 150)))
off_again=$(status_of pixel-off-again $((AREA_X + 500)) $((AREA_Y + 100)))
[ "$on" != "$off" ] || fail "no pixel named with the mouse over the picture"
[ "$elsewhere" != "$on" ] || fail "the pixel named did not follow the mouse"
[ "$off_again" = "$off" ] || fail "the pixel stayed named with the mouse off the picture"

# The window and a dialog come back where they were put, also after a
# restart.
xdotool windowmove --sync "$MAIN_WINDOW" 40 30
resize 700 600
press ctrl+b
find_window "Яркость/контраст"
xdotool windowmove --sync "$WINDOW" 500 400
end_brightness Escape
close
expect_exit
at_place() {
    xdotool getwindowgeometry "$WINDOW" 2>/dev/null | tr -d '\n' |
        grep -q "Position: $1,$2 .*Geometry: ${3:+$3x$4}"
}
start_editor
find_window "Безымянный$CAPTION_SUFFIX"
MAIN_WINDOW=$WINDOW
poll 10 at_place 40 30 700 600 ||
    fail "the window came back at $(xdotool getwindowgeometry "$WINDOW" | tr '\n' ' '), not 700 x 600 at 40, 30"
press ctrl+b
find_window "Яркость/контраст"
poll 10 at_place 500 400 ||
    fail "the dialog came back at $(xdotool getwindowgeometry "$WINDOW" | tr '\n' ' '), not at 500, 400"
end_brightness Escape

close
expect_exit

copy_and_paste_between_editors
paste_from_other_programs
select_crop_and_save
recover_after_a_kill

# The installed editor opens the file named on its command line, its path in
# the caption. bmpedit-batch beside it draws the file; the name has a space,
# as a file manager may hand it over.
if [ -n "$INSTALLED_BMPEDIT" ]; then
    PICTURE="$WORK/red picture.bmp"
    "$(dirname "$INSTALLED_BMPEDIT")/bmpedit-batch" new:40,30,FF0000 "$PICTURE" || fail "could not draw $PICTURE"
    start_editor "$INSTALLED_BMPEDIT" "$PICTURE"
    find_window "$(printf '%s' "$PICTURE" | sed 's/[][\\.*^$+?(){}|]/\\&/g')$CAPTION_SUFFIX"
    resize 640 480
    expect_picture opened-from-command-line 40 30 "255 0 0"
    close
    expect_exit

    # A file that cannot be opened: the load's message over the start
    # picture, which stays once the message is answered.
    start_editor "$INSTALLED_BMPEDIT" "$WORK/missing.bmp"
    find_window "Ошибка"
    press Return
    poll 10 window_gone "Ошибка" || fail "the message about the missing file did not close"
    find_window "Безымянный$CAPTION_SUFFIX"
    resize 640 480
    expect_picture start-after-failed-open 256 256 "$WHITE"
    close
    expect_exit

    # A name that is not UTF-8 (the byte FF), beside the file whose name Qt
    # reads it as (U+FFFD): the editor opens and saves the file its bytes
    # name, and leaves the other alone. The caption shows the byte as U+FFFD.
    BATCH="$(dirname "$INSTALLED_BMPEDIT")/bmpedit-batch"
    LONE="$WORK/$(printf '\377').bmp"
    LOOKALIKE="$WORK/$(printf '\357\277\275').bmp"
    "$BATCH" new:40,30,FF0000 "$LONE" && "$BATCH" new:40,30,0000FF "$LOOKALIKE" &&
        "$BATCH" --invert "$LONE" "$WORK/lone-inverted.bmp" && cp "$LOOKALIKE" "$WORK/lookalike-before.bmp" ||
        fail "could not draw the files named by bytes"
    start_editor "$INSTALLED_BMPEDIT" "$LONE"
    find_window "$(printf '%s' "$LOOKALIKE" | sed 's/[][\\.*^$+?(){}|]/\\&/g')$CAPTION_SUFFIX"
    resize 640 480
    expect_picture opened-by-bytes 40 30 "255 0 0"
    press ctrl+i
    expect_picture inverted-by-bytes 40 30 "0 255 255"
    press ctrl+s
    poll 10 cmp -s "$LONE" "$WORK/lone-inverted.bmp" || fail "Ctrl+S did not write the file its bytes name"
    cmp -s "$LOOKALIKE" "$WORK/lookalike-before.bmp" || fail "the file whose name reads the same was changed"
    close
    expect_exit
    rm -f "$LONE" "$LOOKALIKE"
fi
echo "e2e: passed (screenshots in $WORK)"
