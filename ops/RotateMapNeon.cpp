#include "ops/RotateMapNeon.h"

#if defined(__aarch64__)

#include <arm_neon.h>

namespace neon {

void CopyInside(const RotateMapping& m, uint8_t* targetRow, int64_t xRow, int64_t yRow, int32_t begin, int32_t end)
{
    uint32_t x = static_cast<uint32_t>(xRow + int64_t{begin} * m.Cos16);
    uint32_t y = static_cast<uint32_t>(yRow + int64_t{begin} * m.Sin16);
    const uint32_t cos16 = static_cast<uint32_t>(m.Cos16);
    const uint32_t sin16 = static_cast<uint32_t>(m.Sin16);
    const uint8_t* const source = m.Source;
    const uint32_t stride = static_cast<uint32_t>(m.SourceStride);
    uint8_t* target = targetRow + 3 * static_cast<size_t>(begin);
    int32_t col = begin;
    // Sixteen pixels a step: their source offsets four at a time, each pixel
    // loaded into one lane of the blue, green and red vectors, and the three
    // stored interleaved. Offsets stay below 2^32: the source is at most
    // 2048 rows of at most 6,147 bytes.
    const uint32x4_t lanes = {0, 1, 2, 3};
    const uint32x4_t stepX = vdupq_n_u32(cos16 * 4), stepY = vdupq_n_u32(sin16 * 4);
    for (; col + 16 <= end; col += 16, target += 48) {
        uint32x4_t vx = vmlaq_n_u32(vdupq_n_u32(x), lanes, cos16);
        uint32x4_t vy = vmlaq_n_u32(vdupq_n_u32(y), lanes, sin16);
        uint32_t offsets[16];
        for (int quarter = 0; quarter < 4; ++quarter) {
            const uint32x4_t offset = vmlaq_n_u32(vmulq_n_u32(vshrq_n_u32(vx, 16), 3), vshrq_n_u32(vy, 16), stride);
            vst1q_u32(offsets + 4 * quarter, offset);
            vx = vaddq_u32(vx, stepX);
            vy = vaddq_u32(vy, stepY);
        }
        uint8x16x3_t p = {{vdupq_n_u8(0), vdupq_n_u8(0), vdupq_n_u8(0)}};
        p = vld3q_lane_u8(source + offsets[0], p, 0);
        p = vld3q_lane_u8(source + offsets[1], p, 1);
        p = vld3q_lane_u8(source + offsets[2], p, 2);
        p = vld3q_lane_u8(source + offsets[3], p, 3);
        p = vld3q_lane_u8(source + offsets[4], p, 4);
        p = vld3q_lane_u8(source + offsets[5], p, 5);
        p = vld3q_lane_u8(source + offsets[6], p, 6);
        p = vld3q_lane_u8(source + offsets[7], p, 7);
        p = vld3q_lane_u8(source + offsets[8], p, 8);
        p = vld3q_lane_u8(source + offsets[9], p, 9);
        p = vld3q_lane_u8(source + offsets[10], p, 10);
        p = vld3q_lane_u8(source + offsets[11], p, 11);
        p = vld3q_lane_u8(source + offsets[12], p, 12);
        p = vld3q_lane_u8(source + offsets[13], p, 13);
        p = vld3q_lane_u8(source + offsets[14], p, 14);
        p = vld3q_lane_u8(source + offsets[15], p, 15);
        vst3q_u8(target, p);
        x += cos16 * 16;
        y += sin16 * 16;
    }
    CopyInsideScalar(m, targetRow, xRow, yRow, col, end);
}

void CopyReversed(uint8_t* target, const uint8_t* lastSource, int32_t pixels)
{
    // Sixteen pixels a step, split into channels, each channel's bytes
    // reversed (within each half, then the halves swapped).
    for (; pixels >= 16; pixels -= 16, target += 48, lastSource -= 48) {
        uint8x16x3_t p = vld3q_u8(lastSource - 45);
        for (uint8x16_t& channel : p.val) {
            const uint8x16_t halves = vrev64q_u8(channel);
            channel = vextq_u8(halves, halves, 8);
        }
        vst3q_u8(target, p);
    }
    for (; pixels > 0; --pixels, target += 3, lastSource -= 3) {
        target[0] = lastSource[0];
        target[1] = lastSource[1];
        target[2] = lastSource[2];
    }
}

}  // namespace neon

#endif
