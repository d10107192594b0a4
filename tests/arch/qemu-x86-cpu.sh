#!/bin/sh
# qemu-x86-cpu.sh PROGRAM [ARGS...]
# Runs an x86-64 program under qemu-x86_64 as the processor model that
# BMPEDIT_QEMU_CPU names (e.g. Nehalem: up to SSE4.2, no AVX; Haswell: AVX2
# and FMA, no AVX-512), a Nehalem unless told. An instruction the model lacks
# raises SIGILL.
exec qemu-x86_64 -cpu "${BMPEDIT_QEMU_CPU:-Nehalem}" "$@"
