// The filter on four floats at a time with NEON's fused multiply-add.
#include "ops/filter/Filter128Paths.h"
#include "ops/filter/Filter128PathsDetail.h"

#if defined(__aarch64__)

#include "ops/filter/FilterRows.h"

#include <arm_neon.h>

namespace {

// Lane type for FilterRows: three output rows, each four vectors of four floats, that is 16
// neighbouring bytes per row in each block.
struct NeonLanes {
    using Element = float;
    using Weight = float32x4_t;
    using Vector = float32x4_t;
    static constexpr int Rows = 3;
    static constexpr int Width = 4;
    static constexpr int Vectors = 4;
    float32x4_t Sums[Vectors];

    static Weight MakeWeight(float k) { return vdupq_n_f32(k); }
    static void Convert(const uint8_t* bytes, float* out, int count)
    {
        int k = 0;
        // Eight bytes at a time: widened to 16 bits, then each half to 32 bits, then converted to
        // floats; the bytes left over are converted one by one.
        for (; k + 8 <= count; k += 8) {
            const uint16x8_t wide = vmovl_u8(vld1_u8(bytes + k));
            vst1q_f32(out + k, vcvtq_f32_u32(vmovl_u16(vget_low_u16(wide))));
            vst1q_f32(out + k + 4, vcvtq_f32_u32(vmovl_u16(vget_high_u16(wide))));
        }
        for (; k < count; ++k)
            out[k] = static_cast<float>(bytes[k]);
    }
    void Zero()
    {
        for (float32x4_t& s : Sums)
            s = vdupq_n_f32(0.0f);
    }
    static Vector Load(const float* source) { return vld1q_f32(source); }
    // vfmaq_f32 takes the accumulator first: Sums[v] + x * k with a single rounding.
    void MulAdd(int v, Vector x, Weight k) { Sums[v] = vfmaq_f32(Sums[v], x, k); }
    // Not >= 0 (NaN included) to 0 (maxNum takes the number), above 255 to
    // 255, the rest truncated.
    static uint16x4_t Clamped(float32x4_t sum)
    {
        // vmaxnmq_f32 returns the number when the other operand is NaN, so NaN and negatives give
        // 0; vcvtq_u32_f32 truncates toward zero, e.g. 254.9 becomes 254 and 300 is first capped
        // to 255.
        const float32x4_t limited = vminq_f32(vmaxnmq_f32(sum, vdupq_n_f32(0.0f)), vdupq_n_f32(255.0f));
        // Every value is at most 255 here, so narrowing to 16 bits loses nothing.
        return vmovn_u32(vcvtq_u32_f32(limited));
    }
    void Store(uint8_t* out, int count) const
    {
        // Two iterations narrow the sums to 16 bytes; only count of them are copied, so a short
        // last block writes nothing past its end.
        uint8_t bytes[4 * Vectors];
        for (int v = 0; v < Vectors; v += 2)
            vst1_u8(bytes + 4 * v, vmovn_u16(vcombine_u16(Clamped(Sums[v]), Clamped(Sums[v + 1]))));
        for (int b = 0; b < count; ++b)
            out[b] = bytes[b];
    }
};

}  // namespace

void FilterNeon(const uint8_t* src, uint8_t* dst, int width, int height, int stride, int n,
                const std::array<float, KernelCells>& coef)
{
    const filter128::Weights weights = filter128::WindowWeights(n, coef);
    filter128::RowRing<float> rows(n, width);
    FilterRows<NeonLanes>(src, dst, width, height, stride, n, weights.data(), rows.Storage.get(), rows.RowElements);
}

#endif
