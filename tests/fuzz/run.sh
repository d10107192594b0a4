#!/usr/bin/env bash
# Builds the BMP reader's fuzz target with clang into build-fuzz/ and runs it
# for a bounded time on our seed corpus (tests/fuzz/MakeSeeds.cpp) plus what
# earlier runs found. Fails on any crash, hang, leak, sanitizer report or
# broken promise of the reader; the failing input is kept in
# build-fuzz/artifacts/.
#
#   tests/fuzz/run.sh [SECONDS]      (default 60, or $BMPEDIT_FUZZ_SECONDS)
set -euo pipefail
cd "$(dirname "$0")/../.."
seconds=${1:-${BMPEDIT_FUZZ_SECONDS:-60}}
out=build-fuzz

# Configured every time, as the other build folders are, so that a changed
# list of sources or option takes effect.
# Quiet when it works; the whole output when it does not.
quietly() {
    local log
    log=$(mktemp)
    if ! "$@" >"$log" 2>&1; then
        cat "$log" >&2; rm -f "$log"
        echo "The fuzz build failed: $*" >&2
        return 1
    fi
    rm -f "$log"
}
quietly cmake -S tests/fuzz -B "$out" -G Ninja -DCMAKE_CXX_COMPILER=clang++
quietly cmake --build "$out" -j "$(nproc)"

rm -rf "$out/seeds" "$out/artifacts"
mkdir -p "$out/seeds" "$out/corpus" "$out/artifacts"
"$out/bmp_fuzz_seeds" "$out/seeds"

# The largest seed is a 1 x 2048 image (8 KiB of pixels); inputs may grow a
# little beyond it. Every input should take microseconds: 10 s is a hang.
echo "Fuzzing the BMP reader for ${seconds}s..."
if ! ASAN_OPTIONS=detect_leaks=1 \
     UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
     "$out/bmp_fuzz" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -max_len=16384 \
        -print_final_stats=1 -artifact_prefix="$out/artifacts/" \
        "$out/corpus" "$out/seeds" >"$out/fuzz.log" 2>&1; then
    tail -n 60 "$out/fuzz.log"; echo
    echo "The fuzz run failed; the input is in $out/artifacts/:" >&2
    ls -l "$out/artifacts" >&2
    exit 1
fi
grep -E '^stat::number_of_executed_units|^stat::peak_rss_mb|^#[0-9]+ *DONE' "$out/fuzz.log" || true
echo "Fuzz run passed."
