#include "ops/NeonPaths.h"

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

namespace {

// One channel's 256 entries as four 64-byte quarters.
struct ToneQuarters {
    uint8x16x4_t Quarter[4];
};

ToneQuarters LoadQuarters(const uint8_t* entries)
{
    ToneQuarters t;
    for (int q = 0; q < 4; ++q)
        t.Quarter[q] = vld1q_u8_x4(entries + 64 * q);
    return t;
}

// The table lookup returns 0 for an index past its 64 bytes and the
// extension leaves such a lane as it was, so each quarter fills its own
// quarter of the indices.
uint8x16_t LookUp(uint8x16_t index, const ToneQuarters& t)
{
    const uint8x16_t sixtyFour = vdupq_n_u8(64);
    uint8x16_t out = vqtbl4q_u8(t.Quarter[0], index);
    index = vsubq_u8(index, sixtyFour);
    out = vqtbx4q_u8(out, t.Quarter[1], index);
    index = vsubq_u8(index, sixtyFour);
    out = vqtbx4q_u8(out, t.Quarter[2], index);
    index = vsubq_u8(index, sixtyFour);
    return vqtbx4q_u8(out, t.Quarter[3], index);
}

}  // namespace

void MapToneRun(uint8_t* pixels, size_t count, const std::array<uint8_t, 768>& table)
{
    const ToneQuarters red = LoadQuarters(table.data());
    const ToneQuarters green = LoadQuarters(table.data() + 256);
    const ToneQuarters blue = LoadQuarters(table.data() + 512);
    // Sixteen pixels a step, split into their blue, green and red bytes.
    for (; count >= 16; count -= 16, pixels += 48) {
        uint8x16x3_t p = vld3q_u8(pixels);
        p.val[0] = LookUp(p.val[0], blue);
        p.val[1] = LookUp(p.val[1], green);
        p.val[2] = LookUp(p.val[2], red);
        vst3q_u8(pixels, p);
    }
    for (; count > 0; --count, pixels += 3) {
        pixels[0] = table[512 + pixels[0]];
        pixels[1] = table[256 + pixels[1]];
        pixels[2] = table[pixels[2]];
    }
}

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
