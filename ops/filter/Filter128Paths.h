// The vector paths of the convolution filter, all on the one row loop of
// ops/filter/FilterRows.h: x86-64 with AVX2 (fused multiply-adds on eight
// floats), x86-64 with FMA3 (on four floats), x86-64 with only SSE4.1 (an
// exact emulation of the fused multiply-add in double precision), and arm64
// (NEON's fused multiply-add). Each gives the plain loop's bytes: every term
// is added with one rounding to single precision.
//
// Each computes stored rows half .. height - 1 - half, and in each the bytes
// 3 * half up to 3 * (width - half), of dst from src (same size and stride),
// for a kernel of size n (3, 5 or 7) with coefficients as FilterKernel::Coef
// holds them. The image must be at least n wide and n high; the other bytes
// of dst are not touched.
#pragma once

#include "ops/filter/FilterKernel.h"

#include <array>
#include <cstdint>

#if defined(__x86_64__)
// Only where the processor has AVX2 and FMA3: eight floats at a time.
void FilterAvx2(const uint8_t* src, uint8_t* dst, int width, int height, int stride, int n,
                const std::array<float, KernelCells>& coef);
// Only where the processor has AVX and FMA3.
void FilterFma128(const uint8_t* src, uint8_t* dst, int width, int height, int stride, int n,
                  const std::array<float, KernelCells>& coef);
// Only where the processor has SSE4.1.
void FilterSse41(const uint8_t* src, uint8_t* dst, int width, int height, int stride, int n,
                 const std::array<float, KernelCells>& coef);
#endif

#if defined(__aarch64__)
void FilterNeon(const uint8_t* src, uint8_t* dst, int width, int height, int stride, int n,
                const std::array<float, KernelCells>& coef);
#endif
