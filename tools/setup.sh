# Shared set-up of ./run and ./test: installs the Debian packages that are
# missing, then configures and builds into build/. Sourced, not run.

need_packages() {
    local missing=()
    for p in "$@"; do
        dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
    done
    if [ ${#missing[@]} -gt 0 ]; then
        local sudo_=""
        [ "$(id -u)" = 0 ] || sudo_=sudo
        echo "Installing: ${missing[*]}"
        $sudo_ apt-get update -qq
        DEBIAN_FRONTEND=noninteractive $sudo_ apt-get install -y -q --no-install-recommends "${missing[@]}" >/dev/null
    fi
}

# librsvg2-bin renders the icon to PNG at build time; libqt6svg6 carries
# Qt's SVG icon engine, which draws the window icon.
BUILD_PACKAGES=(cmake ninja-build g++ qt6-base-dev qt6-translations-l10n libqt6svg6 libgl-dev libgtest-dev
                libbenchmark-dev librsvg2-bin)
# The save tests set a POSIX ACL on a file with setfacl.
TEST_PACKAGES=(acl e2fsprogs xfsprogs btrfs-progs fusefat dosfstools)   # and the filesystems the save tests mount
# The fuzz target of the BMP reader: clang with libFuzzer and the sanitizers.
FUZZ_PACKAGES=(clang libclang-rt-dev)
# The real-window test: a virtual X server, key presses, screenshots, and the
# X headers of its small close-box helper.
E2E_PACKAGES=(xvfb xdotool imagemagick libx11-dev)
# The install and package checks: the desktop entry's and AppStream's
# validators, XML queries, manual page formatting, and what cpack's Debian
# generator runs (file, dpkg-shlibdeps).
INSTALL_TEST_PACKAGES=(desktop-file-utils appstream libxml2-utils groff-base file dpkg-dev)
# The 64-bit ARM build of the tests: a cross compiler and a user-mode
# emulator to run its binaries (tools/test-arm64).
ARM64_PACKAGES=(g++-aarch64-linux-gnu qemu-user)
# The x86-64 tests as older processors: the user-mode emulator
# (tools/test-x86-levels).
X86_LEVELS_PACKAGES=(qemu-user)

build_tree() {
    # build_tree DIR [CMAKE ARGS...]
    local dir=$1; shift
    if [ ! -f "$dir/build.ninja" ]; then
        cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=Release "$@" >/dev/null
    fi
    cmake --build "$dir" -j "$(nproc)"
}
