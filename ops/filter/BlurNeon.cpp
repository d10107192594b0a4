#include "ops/filter/BlurNeon.h"

#if defined(__aarch64__)

#include <arm_neon.h>

namespace neon {

void BlurRow(uint8_t* row, const uint8_t* next, int count)
{
    // All four loads come before the store, and the next block starts where
    // this one's store ended, so the bytes beyond it that this block read
    // (row[o + 16 .. o + 18]) are still the old ones.
    int o = 0;
    for (; o + 16 <= count; o += 16) {
        const uint8x16_t a = vld1q_u8(row + o);
        const uint8x16_t b = vld1q_u8(row + o + 3);
        const uint8x16_t c = vld1q_u8(next + o);
        const uint8x16_t d = vld1q_u8(next + o + 3);
        const uint16x8_t low = vaddq_u16(vaddl_u8(vget_low_u8(a), vget_low_u8(b)), vaddl_u8(vget_low_u8(c), vget_low_u8(d)));
        const uint16x8_t high = vaddq_u16(vaddl_high_u8(a, b), vaddl_high_u8(c, d));
        vst1q_u8(row + o, vcombine_u8(vshrn_n_u16(low, 2), vshrn_n_u16(high, 2)));
    }
    for (; o < count; ++o)
        row[o] = static_cast<uint8_t>((row[o] + row[o + 3] + next[o] + next[o + 3]) >> 2);
}

}  // namespace neon

#endif
