# Shared set-up of ./run, ./test and the scripts under tools/ and bench/:
# installs the Debian packages that are missing, then configures and builds
# a build folder. Sourced, not run.

# Under env -i no PATH is in the environment: bash makes one up for itself
# (with "." in it), but apt, dpkg and the tests would find none. They get
# the usual one.
printenv PATH >/dev/null || export PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin

# have_packages PACKAGE...: whether every one is installed.
have_packages() {
    local p
    for p in "$@"; do
        dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || return 1
    done
}

# need_packages PACKAGE...: installs those that are missing (through sudo
# when not root).
need_packages() {
    local missing=() p
    for p in "$@"; do
        have_packages "$p" || missing+=("$p")
    done
    if [ ${#missing[@]} -gt 0 ]; then
        local sudo_=()
        if [ "$(id -u)" != 0 ]; then
            command -v sudo >/dev/null ||
                { echo "Missing ${missing[*]}: install them as root, or install sudo" >&2; return 1; }
            sudo_=(sudo)
        fi
        echo "Installing: ${missing[*]}"
        "${sudo_[@]}" apt-get update -qq
        "${sudo_[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends \
            "${missing[@]}" >/dev/null
    fi
}

# Building and running the editor and the batch tool, nothing else (./run).
# libqt6svg6 carries Qt's SVG icon engine, which draws the window icon;
# qt6-translations-l10n the Russian texts of Qt's own dialogs; libx11-dev (with
# libxcb1-dev) the clipboard's own connection to the X server.
BUILD_PACKAGES=(cmake ninja-build g++ qt6-base-dev qt6-translations-l10n libqt6svg6 libgl-dev libx11-dev)
# The unit and widget tests: GoogleTest; the save tests set a POSIX ACL on a
# file with setfacl and mount the filesystems they save on.
TEST_PACKAGES=(libgtest-dev acl e2fsprogs xfsprogs btrfs-progs fusefat dosfstools)
# The benchmarks (bench/run adds OpenCV as the yardstick).
BENCH_PACKAGES=(libbenchmark-dev)
# The fuzz target of the BMP reader: clang with libFuzzer and the sanitizers.
FUZZ_PACKAGES=(clang libclang-rt-dev)
# The real-window test: a virtual X server, key presses, screenshots, another
# program on the clipboard, and the X headers of its small close-box helper.
E2E_PACKAGES=(xvfb xdotool imagemagick libx11-dev xclip)
# An install and the Debian package (tools/build-for-install): the icon's PNG
# renders (made at build time when rsvg-convert is there) and what cpack's
# Debian generator runs (file, dpkg-shlibdeps). Their checks add the desktop
# entry's and AppStream's validators, XML queries, manual page formatting
# and Debian's package checker.
PACKAGE_PACKAGES=(librsvg2-bin file dpkg-dev)
INSTALL_TEST_PACKAGES=("${PACKAGE_PACKAGES[@]}" desktop-file-utils appstream libxml2-utils groff-base lintian)
# The 64-bit ARM build of the tests: a cross compiler and a user-mode
# emulator to run its binaries (tools/test-arm64).
ARM64_PACKAGES=(g++-aarch64-linux-gnu qemu-user)
# The x86-64 tests as older processors: the user-mode emulator
# (tools/test-x86-levels).
X86_LEVELS_PACKAGES=(qemu-user)

# What ./test needs for build/ with every test and benchmark in it.
ALL_TEST_PACKAGES=("${BUILD_PACKAGES[@]}" "${TEST_PACKAGES[@]}" "${BENCH_PACKAGES[@]}" "${E2E_PACKAGES[@]}"
                   "${INSTALL_TEST_PACKAGES[@]}")
# The options of build/ with every test and benchmark in it (./test).
ALL_TEST_OPTIONS=(-DBMPEDIT_TESTS=ON -DBMPEDIT_BENCH=ON)

# editor_only_options: the options for build/ of a command that needs no
# tests (./run, bench/run). Until ./test has installed what the tests need,
# they are left out; after that build/ keeps them, so that it serves ./test
# and the quick inner loop alike.
editor_only_options() {
    have_packages "${ALL_TEST_PACKAGES[@]}" || echo "-DBMPEDIT_TESTS=OFF -DBMPEDIT_BENCH=OFF"
}

# configure_tree DIR [CMAKE ARGS...]: configures DIR with the arguments, every
# time, so that a changed option takes effect (options not given keep what
# DIR has).
configure_tree() {
    local dir=$1; shift
    cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=Release "$@" >/dev/null
}

# build_tree DIR [CMAKE ARGS...]: configures DIR as above and builds all of it.
build_tree() {
    configure_tree "$@" && cmake --build "$1" -j "$(nproc)"
}

# use_fresh_home DIR: empties DIR and makes it the home of what runs from
# here on (HOME and the XDG folders in it, each only its owner may enter), so
# that the editor and the tools read none of the user's settings, caches or
# data and write none.
use_fresh_home() {
    local home=$1
    rm -rf "$home"
    export HOME=$home XDG_CONFIG_HOME=$home/.config XDG_CACHE_HOME=$home/.cache \
           XDG_DATA_HOME=$home/.local/share XDG_STATE_HOME=$home/.local/state XDG_RUNTIME_DIR=$home/run
    mkdir -p -m 700 "$HOME" "$XDG_CONFIG_HOME" "$XDG_CACHE_HOME" "$HOME/.local" "$XDG_DATA_HOME" \
        "$XDG_STATE_HOME" "$XDG_RUNTIME_DIR"
}

# run_ctest NAME DIR [CTEST ARGS...]: runs the tests of the build folder DIR,
# keeping their results as NAME.xml in $BMPEDIT_TEST_RESULTS (./test sets it
# and names every failed and skipped test at its end with tools/test-results)
# or, when that is not set, in DIR/test-results/, naming them right away.
run_ctest() {
    local name=$1 dir=$2; shift 2
    local results=${BMPEDIT_TEST_RESULTS:-$(cd "$dir" && pwd)/test-results}
    mkdir -p "$results"
    rm -f "$results/$name.xml"
    local status=0
    ctest --test-dir "$dir" --output-on-failure -j "$(nproc)" --output-junit "$results/$name.xml" "$@" || status=$?
    if [ -z "${BMPEDIT_TEST_RESULTS-}" ]; then
        tools/test-results "$results/$name.xml"
    fi
    return $status
}
