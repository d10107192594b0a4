#!/usr/bin/env bash
# Checks what a user gets: the files `cmake --install` puts under a prefix,
# and the Debian package `cpack -G DEB` makes of them.
#
#   tests/install/check.sh install BUILD_DIR VERSION UI ICON_PNGS
#   tests/install/check.sh deb     BUILD_DIR VERSION UI ICON_PNGS
#
# UI and ICON_PNGS are ON or OFF as the build was configured: whether the
# editor is built, and whether the icon was rendered to PNG.
#
# install: installs into a temporary prefix and checks the list of files,
# the desktop entry (desktop-file-validate), the AppStream data (appstreamcli
# validate --no-net), that the icon is an SVG that renders and the PNGs have
# their sizes, that the manual pages format without warnings and name every
# option of --help, that the installed programs run and tell the project's
# version, and that tools/uninstall takes out what the install put there.
# deb: builds the package with cpack, checks its listing (dpkg-deb -c), its
# control fields (a Debian revision after the version), its copyright file
# and Debian changelog, that its stripped programs run, and, where lintian
# is installed, that lintian --pedantic has nothing to say beyond the notes
# the package overrides (data/lintian-overrides).
set -euo pipefail

MODE=$1
BUILD=$(realpath "$2")
VERSION=$3
UI=$4
ICON_PNGS=$5
ID=io.github.bmpedit.BmpEdit

missing=()
for tool in cmake cpack desktop-file-validate appstreamcli xmllint groff file dpkg-deb dpkg-shlibdeps; do
    command -v "$tool" >/dev/null || missing+=("$tool")
done
if [ ${#missing[@]} -gt 0 ]; then
    echo "FAILED: missing ${missing[*]} (desktop-file-utils, appstream, libxml2-utils, groff-base, file," \
         "dpkg-dev: ./test installs them)" >&2
    exit 1
fi

WORK=$(mktemp -d /tmp/bmpedit-install-XXXXXX)
trap 'rm -rf "$WORK"' EXIT

FAILURES=0
fail() {
    echo "FAILED: $*" >&2
    FAILURES=$((FAILURES + 1))
}

# The files under the prefix, sorted.
expected_files() {
    {
        echo bin/bmpedit-batch
        echo share/applications/$ID.desktop
        echo share/doc/bmpedit/copyright
        echo share/icons/hicolor/scalable/apps/$ID.svg
        echo share/man/man1/bmpedit-batch.1.gz
        echo share/metainfo/$ID.metainfo.xml
        if [ "$UI" = ON ]; then
            echo bin/bmpedit
            echo share/man/man1/bmpedit.1.gz
        fi
        if [ "$ICON_PNGS" = ON ]; then
            echo share/icons/hicolor/48x48/apps/$ID.png
            echo share/icons/hicolor/256x256/apps/$ID.png
        fi
    } | LC_ALL=C sort
}

# expect_version PROGRAM NAME: PROGRAM --version prints "NAME VERSION" alone
# and succeeds.
expect_version() {
    local seen
    seen=$("$1" --version 2>"$WORK/version.err") || { fail "$1 --version ended with status $?"; return; }
    [ "$seen" = "$2 $VERSION" ] || fail "$1 --version printed \"$seen\", expected \"$2 $VERSION\""
    [ ! -s "$WORK/version.err" ] || fail "$1 --version wrote to stderr: $(cat "$WORK/version.err")"
}

# check_programs ROOT: the programs under ROOT/bin run on their own.
check_programs() {
    local root=$1
    expect_version "$root/bin/bmpedit-batch" bmpedit-batch
    "$root/bin/bmpedit-batch" --invert new:3,2 "$WORK/black.bmp" ||
        fail "the installed bmpedit-batch could not make an image"
    [ "$(stat -c %s "$WORK/black.bmp" 2>/dev/null)" = 78 ] || fail "the installed bmpedit-batch wrote no 3 x 2 BMP"
    if [ "$UI" = ON ]; then
        # On a terminal with no display at all, as over ssh.
        env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$root/bin/bmpedit" --version >"$WORK/editor.version" ||
            fail "the installed bmpedit --version failed without a display"
        expect_version "$root/bin/bmpedit" bmpedit
        local status=0
        env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$root/bin/bmpedit" --no-such-option 2>"$WORK/usage" ||
            status=$?
        [ "$status" = 2 ] && grep -q "^Usage: bmpedit" "$WORK/usage" ||
            fail "bmpedit --no-such-option ended with $status and no usage"
        # Without a display the editor says that it needs one and ends with
        # status 1, where Qt would abort.
        status=0
        env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM -u XDG_SESSION_TYPE "$root/bin/bmpedit" \
            >/dev/null 2>"$WORK/no-display" || status=$?
        [ "$status" = 1 ] && grep -q "^bmpedit: the editor needs a graphical session, and no display is named" \
            "$WORK/no-display" || fail "bmpedit without a display ended with $status: $(cat "$WORK/no-display")"
    fi
}

check_install() {
    local prefix=$WORK/prefix
    cmake --install "$BUILD" --prefix "$prefix" >"$WORK/install.log" ||
        { cat "$WORK/install.log" >&2; fail "cmake --install failed"; return; }
    (cd "$prefix" && find . -type f -printf '%P\n' | LC_ALL=C sort) >"$WORK/installed"
    expected_files >"$WORK/expected"
    diff -u "$WORK/expected" "$WORK/installed" >&2 || fail "the installed files differ from the list (- expected, + installed)"

    local desktop=$prefix/share/applications/$ID.desktop
    local metainfo=$prefix/share/metainfo/$ID.metainfo.xml
    desktop-file-validate "$desktop" >&2 || fail "desktop-file-validate rejects the desktop entry"
    grep -qx "Exec=bmpedit %f" "$desktop" || fail "the desktop entry does not run bmpedit %f"
    grep -qx "Icon=$ID" "$desktop" || fail "the desktop entry does not name the icon $ID"
    appstreamcli validate --no-net "$metainfo" >"$WORK/appstream.log" 2>&1 ||
        { cat "$WORK/appstream.log" >&2; fail "appstreamcli rejects the metainfo"; }
    local id launchable release
    id=$(xmllint --xpath 'string(/component/id)' "$metainfo")
    launchable=$(xmllint --xpath 'string(/component/launchable[@type="desktop-id"])' "$metainfo")
    release=$(xmllint --xpath 'string(/component/releases/release[1]/@version)' "$metainfo")
    [ "$id" = "$ID" ] || fail "the metainfo's id is \"$id\""
    [ "$launchable" = "$ID.desktop" ] || fail "the metainfo launches \"$launchable\""
    [ "$release" = "$VERSION" ] || fail "the newest release in the metainfo is \"$release\", the project's version is $VERSION"

    local svg=$prefix/share/icons/hicolor/scalable/apps/$ID.svg
    [ "$(xmllint --xpath 'local-name(/*)' "$svg" 2>/dev/null)" = svg ] || fail "the icon is not an SVG document"
    if command -v rsvg-convert >/dev/null; then
        rsvg-convert --width 32 --height 32 --output "$WORK/icon.png" "$svg" || fail "the SVG icon does not render"
    fi
    if [ "$ICON_PNGS" = ON ]; then
        local size
        for size in 48 256; do
            file -b "$prefix/share/icons/hicolor/${size}x$size/apps/$ID.png" | grep -q "^PNG image data, $size x $size," ||
                fail "the ${size}x$size icon is not a PNG of that size"
        done
    fi

    local page
    for page in "$prefix"/share/man/man1/*.1.gz; do
        zcat "$page" | groff -man -ww -z 2>"$WORK/groff.log" || fail "groff cannot format $page"
        [ ! -s "$WORK/groff.log" ] || fail "$(basename "$page"): $(cat "$WORK/groff.log")"
        grep -q "bmpedit $VERSION" <(zcat "$page") || fail "$(basename "$page") does not carry the version $VERSION"
    done
    # Every option the batch tool's --help lists is in its manual page.
    local option
    for option in $("$prefix/bin/bmpedit-batch" --help | grep -oE '^  --[a-z-]+'); do
        zcat "$prefix/share/man/man1/bmpedit-batch.1.gz" | grep -qF -- "${option//-/\\-}" ||
            fail "the manual page of bmpedit-batch lacks $option"
    done

    check_programs "$prefix"

    # tools/uninstall takes out what the install put there and the folders
    # it leaves empty, and nothing of anyone else's.
    echo other >"$prefix/bin/other-tool"
    echo other >"$prefix/share/applications/other.desktop"
    "$(dirname "$0")/../../tools/uninstall" "$prefix" "$BUILD" >"$WORK/uninstall.log" ||
        { cat "$WORK/uninstall.log" >&2; fail "tools/uninstall failed"; return; }
    local left
    left=$(cd "$prefix" && find . -mindepth 1 -printf '%P\n' | LC_ALL=C sort | tr '\n' ' ')
    [ "$left" = "bin bin/other-tool share share/applications share/applications/other.desktop " ] ||
        fail "after tools/uninstall the prefix holds: $left"
}

check_deb() {
    cpack -G DEB -B "$WORK" --config "$BUILD/CPackConfig.cmake" >"$WORK/cpack.log" 2>&1 ||
        { cat "$WORK/cpack.log" >&2; fail "cpack -G DEB failed"; return; }
    local deb
    deb=$(ls "$WORK"/bmpedit_"$VERSION"-*_*.deb 2>/dev/null | head -n1)
    [ -n "$deb" ] || { fail "no bmpedit_${VERSION}-REVISION_ARCH.deb was made"; return; }

    dpkg-deb -c "$deb" | awk '$1 !~ /^d/ { sub(/^\.\//, "", $6); print $6 }' | LC_ALL=C sort >"$WORK/listed"
    {
        expected_files | sed 's|^|usr/|'
        echo usr/share/doc/bmpedit/changelog.Debian.gz
        echo usr/share/lintian/overrides/bmpedit
    } | LC_ALL=C sort >"$WORK/expected"
    diff -u "$WORK/expected" "$WORK/listed" >&2 || fail "the package's files differ from the list (- expected, + in the package)"
    dpkg-deb -c "$deb" | awk '$6 ~ /usr\/bin\/./ && $1 != "-rwxr-xr-x" { exit 1 }' ||
        fail "a program in the package is not mode 755"

    [ "$(dpkg-deb -f "$deb" Package)" = bmpedit ] || fail "the package is not named bmpedit"
    local package_version
    package_version=$(dpkg-deb -f "$deb" Version)
    [[ "$package_version" =~ ^"$VERSION"-[1-9][0-9]*$ ]] ||
        fail "the package's version \"$package_version\" is not $VERSION with a Debian revision"
    dpkg-deb -f "$deb" Maintainer | grep -qE '^.+ <[^>]+@[^>]+>$' || fail "the Maintainer field is not \"Name <address>\""
    local depends
    depends=$(dpkg-deb -f "$deb" Depends)
    # From dpkg-shlibdeps: the C library, and the Qt libraries the editor links.
    local needed=(libc6 libstdc++6)
    [ "$UI" = ON ] && needed+=(libqt6core6 libqt6gui6 libqt6widgets6 qt6-qpa-plugins)
    local package
    for package in "${needed[@]}"; do
        sed 's/, /\n/g; s/ ([^)]*)//g' <<<"$depends" | grep -qxF "$package" || fail "Depends lacks $package: $depends"
    done

    dpkg-deb -x "$deb" "$WORK/root"
    grep -qx "License: MIT" "$WORK/root/usr/share/doc/bmpedit/copyright" || fail "the copyright file names no MIT licence"
    # The newest entry of the Debian changelog is this package.
    zcat "$WORK/root/usr/share/doc/bmpedit/changelog.Debian.gz" 2>/dev/null | head -n1 |
        grep -qF "bmpedit ($package_version) " || fail "the Debian changelog's newest entry is not $package_version"
    check_programs "$WORK/root/usr"

    if command -v lintian >/dev/null; then
        # As a user (lintian warns about being run as root), in a folder that
        # user may enter.
        local lintian=(lintian --pedantic --display-info --fail-on error,warning,info,pedantic)
        [ "$(id -u)" = 0 ] && command -v setpriv >/dev/null &&
            lintian=(setpriv --reuid=nobody --regid=nogroup --clear-groups env HOME=/tmp "${lintian[@]}")
        chmod 755 "$WORK"
        (cd "$WORK" && "${lintian[@]}" "$deb") >"$WORK/lintian.log" 2>&1 ||
            { cat "$WORK/lintian.log" >&2; fail "lintian finds fault with the package"; }
        if grep -E "^[EWIP]: " "$WORK/lintian.log" >&2; then
            fail "lintian has something to say about the package"
        fi
    else
        echo "SKIPPED: lintian is not installed, so the package's Debian checks did not run (./test installs it)"
    fi
}

case "$MODE" in
    install) check_install ;;
    deb) check_deb ;;
    *) echo "usage: $0 install|deb BUILD_DIR VERSION UI ICON_PNGS" >&2; exit 2 ;;
esac
if [ "$FAILURES" -gt 0 ]; then
    echo "$MODE: $FAILURES check(s) failed" >&2
    exit 1
fi
echo "$MODE: every check passed"
