#!/usr/bin/env bash
# same-bytes.sh CASES REFERENCE_BATCH BATCH_COMMAND...
# Runs every case that CASES prints (see SameBytesCases.cpp) with the
# reference batch tool and with the one under test (a command, e.g. an
# emulator and its binary) and compares exit codes and output checksums.
set -uo pipefail
cases=$1 reference=$2
shift 2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$cases" "$work" > "$work/cases" || { echo "cannot make the cases"; exit 1; }

# Prints the exit code and the checksum of the output of one run.
outcome() {
    local out=$1; shift
    rm -f "$out"
    "$@" 2>/dev/null
    local code=$?
    echo "$code $( [ -f "$out" ] && sha256sum < "$out" | cut -c1-64 || echo none)"
}

# One case: both runs, and a line for each difference.
compare() {
    local n=$1 image=$2 options=$3 want got
    shift 3
    # shellcheck disable=SC2086  # the options are words
    want=$(outcome "$work/want$n.bmp" "$reference" $options "$work/$image" "$work/want$n.bmp")
    # shellcheck disable=SC2086
    got=$(outcome "$work/got$n.bmp" "$@" $options "$work/$image" "$work/got$n.bmp")
    rm -f "$work/want$n.bmp" "$work/got$n.bmp"
    [ "$want" = "$got" ] || echo "DIFFERS: $image $options: expected $want, got $got"
}

# As many cases at a time as there are processors.
count=0
while IFS=$'\t' read -r image options; do
    count=$((count + 1))
    [ "$count" -le "$(nproc)" ] || wait -n
    compare "$count" "$image" "$options" "$@" >> "$work/differences" &
done < "$work/cases"
wait
touch "$work/differences"
cat "$work/differences"
failed=$(wc -l < "$work/differences")
echo "$count cases, $failed differing"
[ "$count" -gt 0 ] && [ "$failed" -eq 0 ]
