#include "ops/Tone.h"

#include <cmath>
#include <cstddef>

#include "core/Simd.h"
#include "ops/ToneNeon.h"

#if defined(__x86_64__)
#include <immintrin.h>
#endif

int32_t BrightnessOffset(int32_t brightness)
{
    return brightness * 256 / 100;
}

float ContrastGain(int32_t contrast)
{
    if (contrast == 100)
        return 256.0f;
    // Both constants are doubles; their product with the level is formed
    // with a 64-bit significand and only then rounded to double.
    const long double quarterTurn = 1.5707963267948966;
    const long double step = 0.005;
    const double angle = static_cast<double>(static_cast<long double>(contrast + 100) * quarterTurn * step);
    return static_cast<float>(std::tan(angle));
}

ChannelParams ChannelSettings(int32_t brightness, int32_t contrast)
{
    ChannelParams params;
    params.Brightness = brightness;
    params.Offset = BrightnessOffset(brightness);
    params.Contrast = contrast;
    params.Gain = ContrastGain(contrast);
    return params;
}

ToneTable BuildToneTable(std::span<const ChannelParams, 3> params)
{
    ToneTable table;
    for (size_t channel = 0; channel < 3; ++channel) {
        const double gain = params[channel].Gain;
        const double offset = params[channel].Offset;
        for (int32_t j = 0; j < 256; ++j) {
            // Exact in double: a 24-bit gain times an 8-bit level, plus small
            // integers. Truncation toward zero and the limits together: every
            // value below 1 gives 0 (NaN included), every value from 255 on
            // gives 255.
            const double v = (j - 128) * gain + offset + 128;
            uint8_t level = 0;
            if (v >= 255)
                level = 255;
            else if (v >= 1)
                level = static_cast<uint8_t>(static_cast<int32_t>(v));
            table[channel * 256 + static_cast<size_t>(j)] = level;
        }
    }
    return table;
}

namespace reference {

void MapTone(Image& image, const ToneTable& table)
{
    const uint8_t* red = table.data();
    const uint8_t* green = table.data() + 256;
    const uint8_t* blue = table.data() + 512;
    const int32_t width = image.Width();
    const int32_t height = image.Height();
    const size_t stride = static_cast<size_t>(image.Stride());
    for (int32_t y = 0; y < height; ++y) {
        uint8_t* p = image.Bits.get() + static_cast<size_t>(y) * stride;
        for (int32_t x = 0; x < width; ++x, p += 3) {
            p[0] = blue[p[0]];
            p[1] = green[p[1]];
            p[2] = red[p[2]];
        }
    }
}

}  // namespace reference

#if defined(__x86_64__)

namespace {

#define BMPEDIT_VBMI __attribute__((target("avx512f,avx512bw,avx512vbmi")))

// Three consecutive 64-byte blocks of pixels hold 64 pixels; byte i of block
// k belongs to channel (64k + i) mod 3 (0 blue, 1 green, 2 red).
constexpr uint64_t ChannelMask(int block, int channel)
{
    uint64_t mask = 0;
    for (int i = 0; i < 64; ++i)
        if ((64 * block + i) % 3 == channel)
            mask |= uint64_t(1) << i;
    return mask;
}

// One channel's 256 entries as four 64-byte quarters.
struct VbmiTable {
    __m512i Quarter[4];
};

// Looks up 64 bytes of one channel: a two-register permute covers 128
// entries by the low seven bits, the top bit chooses between the halves.
BMPEDIT_VBMI inline __m512i LookUp(__m512i bytes, __mmask64 upper, const VbmiTable& t)
{
    const __m512i low = _mm512_permutex2var_epi8(t.Quarter[0], bytes, t.Quarter[1]);
    const __m512i high = _mm512_permutex2var_epi8(t.Quarter[2], bytes, t.Quarter[3]);
    return _mm512_mask_blend_epi8(upper, low, high);
}

// Maps 64 bytes whose channel pattern starts at block k of three.
BMPEDIT_VBMI inline __m512i MapBlock(__m512i bytes, __mmask64 green, __mmask64 red, const VbmiTable (&t)[3])
{
    const __mmask64 upper = _mm512_movepi8_mask(bytes);
    __m512i out = _mm512_mask_blend_epi8(green, LookUp(bytes, upper, t[0]), LookUp(bytes, upper, t[1]));
    return _mm512_mask_blend_epi8(red, out, LookUp(bytes, upper, t[2]));
}

// Maps count pixels starting at p, three bytes each, in place.
BMPEDIT_VBMI void MapRunVbmi(uint8_t* p, size_t count, const VbmiTable (&t)[3])
{
    constexpr __mmask64 green0 = ChannelMask(0, 1), red0 = ChannelMask(0, 2);
    constexpr __mmask64 green1 = ChannelMask(1, 1), red1 = ChannelMask(1, 2);
    constexpr __mmask64 green2 = ChannelMask(2, 1), red2 = ChannelMask(2, 2);
    for (; count >= 64; count -= 64, p += 192) {
        const __m512i a = _mm512_loadu_si512(p);
        const __m512i b = _mm512_loadu_si512(p + 64);
        const __m512i c = _mm512_loadu_si512(p + 128);
        _mm512_storeu_si512(p, MapBlock(a, green0, red0, t));
        _mm512_storeu_si512(p + 64, MapBlock(b, green1, red1, t));
        _mm512_storeu_si512(p + 128, MapBlock(c, green2, red2, t));
    }
    // The last 1..63 pixels: masked loads and stores touch exactly their
    // 3 * count bytes, so padding and whatever follows stay as they were.
    size_t rest = 3 * count;
    const __mmask64 greens[3] = {green0, green1, green2};
    const __mmask64 reds[3] = {red0, red1, red2};
    for (int block = 0; rest > 0; ++block, p += 64) {
        const size_t n = rest < 64 ? rest : 64;
        const __mmask64 live = n == 64 ? ~__mmask64(0) : (__mmask64(1) << n) - 1;
        const __m512i bytes = _mm512_maskz_loadu_epi8(live, p);
        _mm512_mask_storeu_epi8(p, live, MapBlock(bytes, greens[block], reds[block], t));
        rest -= n;
    }
}

BMPEDIT_VBMI void MapImageVbmi(Image& image, const ToneTable& table)
{
    VbmiTable t[3];   // blue, green, red: the order of the bytes of a pixel
    for (int quarter = 0; quarter < 4; ++quarter) {
        t[0].Quarter[quarter] = _mm512_loadu_si512(table.data() + 512 + 64 * quarter);
        t[1].Quarter[quarter] = _mm512_loadu_si512(table.data() + 256 + 64 * quarter);
        t[2].Quarter[quarter] = _mm512_loadu_si512(table.data() + 64 * quarter);
    }
    image.ForEachPixelRun([&t](uint8_t* run, size_t bytes) { MapRunVbmi(run, bytes / 3, t); });
}

}  // namespace

#endif

#if defined(__aarch64__)
namespace {

void MapImageNeon(Image& image, const ToneTable& table)
{
    image.ForEachPixelRun([&table](uint8_t* run, size_t bytes) { neon::MapToneRun(run, bytes / 3, table); });
}

}  // namespace
#endif

void MapTone(Image& image, const ToneTable& table)
{
    using MapImage = void (*)(Image&, const ToneTable&);
    ChoosePath<MapImage>({
        {SimdLevel::Scalar, reference::MapTone},
#if defined(__x86_64__)
        {SimdLevel::Avx512Vbmi, MapImageVbmi},
#endif
#if defined(__aarch64__)
        {SimdLevel::Neon, MapImageNeon},
#endif
    })(image, table);
}

void ApplyBrightContrast(Image& image, const ToneSettings& settings)
{
    const ToneTable table = BuildToneTable(settings.Channels);
    MapTone(image, table);
}

ToneGraphLine ToneGraph(int32_t left, int32_t top, int32_t width, int32_t height, const ChannelParams& params)
{
    const int32_t right = left + width;
    const int32_t bottom = top + height;
    const int32_t centre = (top + bottom) >> 1;
    const long double gain = params.Gain;
    const int32_t halfOffset = params.Offset >> 1;   // rounds toward minus infinity: -7 gives -4

    ToneGraphLine line;
    line.X1 = left;
    line.Y1 = static_cast<int32_t>(gain * 64 - halfOffset + centre);
    line.X2 = right;
    line.Y2 = static_cast<int32_t>(gain * -64 - halfOffset + centre);
    if (line.Y1 > bottom && gain != 0) {
        line.X1 = static_cast<int32_t>((line.Y1 - bottom) / gain + left);
        line.Y1 = bottom;
    }
    if (line.Y2 < top && gain != 0) {
        line.X2 = static_cast<int32_t>(right - (top - line.Y2) / gain);
        line.Y2 = top;
    }
    line.Visible = !(line.Y2 > bottom || line.Y1 < top);
    return line;
}
