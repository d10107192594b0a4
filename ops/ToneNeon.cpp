#include "ops/ToneNeon.h"

#if defined(__aarch64__)

#include <arm_neon.h>

namespace neon {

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

}  // namespace neon

#endif
