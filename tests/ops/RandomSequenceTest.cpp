// Long random sequences of operations on random images: every step runs the
// editor's (fast) operation and, on a copy, the plain reference loop, and the
// two must agree byte for byte. Sizes run from 1 x 1 to the 2048 limit, and
// the sequence of each image ends with a save and a load that must give back
// the same bytes. Under the sanitizer build this also proves that no path
// reads or writes outside its buffers.
#include "core/Bmp.h"
#include "ops/filter/Filter.h"
#include "ops/Invert.h"
#include "ops/Mirror.h"
#include "ops/Rotate.h"
#include "ops/Scale.h"
#include "ops/Tone.h"
#include "support/SimdLevels.h"
#include "support/TestImages.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <unistd.h>

namespace {

using testimg::Copy;

class Sequence {
public:
    explicit Sequence(uint32_t seed) : rng_(seed) {}

    int Below(int n) { return static_cast<int>(rng_() % static_cast<uint32_t>(n)); }
    int Between(int low, int high) { return low + Below(high - low + 1); }

    // A side from 1 to 2048, mostly small; the area stays modest so that a
    // few thousand steps run quickly under the sanitizers.
    std::pair<int32_t, int32_t> Size()
    {
        switch (Below(8)) {
        case 0: return {MaxImageSide, Between(1, 3)};
        case 1: return {Between(1, 3), MaxImageSide};
        case 2: return {Between(1, 4), Between(1, 4)};
        default: return {Between(1, 90), Between(1, 90)};
        }
    }

    float Angle()
    {
        static const float special[] = {0, 90, -90, 180, -180, 360, -360, 45, -45, 1, 30, 270};
        if (Below(3) == 0)
            return special[Below(12)];
        return std::uniform_real_distribution<float>(-360.0f, 360.0f)(rng_);
    }

    RgbColor Colour() { return rng_() & 0xFFFFFF; }

    ChannelParams Channel() { return ChannelSettings(Between(-100, 100), Below(4) ? Between(-100, 100) : 100); }

    // A kernel as a user could set it: presets, small typed values, or now
    // and then values large enough to overflow the running sum.
    FilterKernel Kernel()
    {
        FilterKernel kernel;
        kernel.Size = 3 + 2 * Below(3);
        const float scale = Below(10) == 0 ? 1e37f : 2.0f;
        std::uniform_real_distribution<float> value(-scale, scale);
        for (float& c : kernel.Coef)
            c = Below(3) ? value(rng_) : 0.0f;
        if (Below(4) == 0)
            kernel.Coef.fill(1.0f / static_cast<float>(kernel.Size * kernel.Size));
        return kernel;
    }

private:
    std::mt19937 rng_;
};

std::string Describe(const char* operation, const ImageDocument& doc)
{
    return std::string(operation) + " on " + std::to_string(doc.Width()) + " x " + std::to_string(doc.Height());
}

TEST(RandomSequence, EveryStepMatchesThePlainLoopsAndTheFileRoundTrips)
{
    const uint32_t seed = std::getenv("BMPEDIT_SEED") ? static_cast<uint32_t>(std::atoi(std::getenv("BMPEDIT_SEED")))
                                                      : 20261216u;
    Sequence rnd(seed);
    const std::string path = (std::filesystem::temp_directory_path() /
                              ("bmpedit-sequence-" + std::to_string(::getpid()) + ".bmp"))
                                 .string();
    // Fewer images under an emulator, where a step takes far longer.
    const int images = std::getenv("BMPEDIT_SEQUENCE_IMAGES") ? std::atoi(std::getenv("BMPEDIT_SEQUENCE_IMAGES")) : 40;
    const std::vector<SimdLevel> levels = testsimd::Levels();
    int steps = 0;
    for (int image = 0; image < images; ++image) {
        const auto [width, height] = rnd.Size();
        ImageDocument doc = testimg::RandomDocument(width, height, seed + static_cast<uint32_t>(image));
        RgbColor background = rnd.Colour();
        for (int step = 0; step < 80; ++step, ++steps) {
            ImageDocument expected = Copy(doc);
            // Each step on a random vector level, so that every path meets
            // the images the others made.
            const SimdLevel level = levels[static_cast<size_t>(rnd.Below(static_cast<int>(levels.size())))];
            const ScopedSimdLimit limit(level);
            std::string what = std::string(SimdLevelName(level)) + ": ";
            switch (rnd.Below(10)) {
            case 0:
                what += Describe("invert", doc);
                InvertColors(doc);
                reference::InvertColors(expected);
                break;
            case 1: {
                const RgbColor colour = rnd.Colour();
                what += Describe("fill", doc);
                doc.FillImage(colour);
                reference::FillImage(expected, colour);
                break;
            }
            case 2:
                what += Describe("left-right mirror", doc);
                FlipHorizontal(doc);
                reference::FlipHorizontal(expected);
                break;
            case 3:
                what += Describe("top-bottom mirror", doc);
                FlipVertical(doc);
                reference::FlipVertical(expected);
                break;
            case 4: {
                // New sizes near the old, to the limits now and then.
                auto [w, h] = rnd.Size();
                if (rnd.Below(2)) {
                    w = std::clamp(doc.Width() + rnd.Between(-5, 5), 1, MaxImageSide);
                    h = std::clamp(doc.Height() + rnd.Between(-5, 5), 1, MaxImageSide);
                }
                what += Describe("scale", doc) + " to " + std::to_string(w) + " x " + std::to_string(h);
                ScaleImage(doc, {w, h});
                reference::ScaleImage(expected, {w, h});
                break;
            }
            case 5: {
                const RotateSettings turn = {.Angle = rnd.Angle(), .Resize = rnd.Below(2) == 0, .Background = background};
                what += Describe("rotate", doc) + " by " + std::to_string(turn.Angle) +
                        (turn.Resize ? " with resize" : "");
                if (doc.ImageSize > 200000 && turn.Resize && std::fmod(std::fabs(turn.Angle), 90.0f) != 0)
                    break;   // a long thin image turned off the axes is refused or huge; keep the run short
                const RotateOutcome got = RotateImage(doc, turn);
                const RotateOutcome want = reference::RotateImage(expected, turn);
                ASSERT_EQ(got, want) << what;
                break;
            }
            case 6: {
                const ToneSettings tone = {{rnd.Channel(), rnd.Channel(), rnd.Channel()}};
                what += Describe("tone curve", doc);
                ApplyBrightContrast(doc, tone);
                reference::MapTone(expected, BuildToneTable(tone.Channels));
                break;
            }
            case 7:
                what += Describe("blur", doc);
                BlurImage(doc);
                reference::BlurImage(expected);
                break;
            case 8: {
                const FilterKernel kernel = rnd.Kernel();
                what += Describe("filter", doc) + " of size " + std::to_string(kernel.Size);
                ApplyFilter(doc, kernel);
                reference::ApplyFilter(expected, kernel);
                break;
            }
            default:
                what += "background colour";
                background = rnd.Colour();
                break;
            }
            ASSERT_TRUE(testimg::SameImage(doc, expected)) << what << " (step " << steps << ")";
        }
        ASSERT_EQ(SaveDocument(doc, path), BmpError::None);
        ImageDocument loaded;
        ASSERT_EQ(LoadDocument(loaded, path), BmpError::None);
        ASSERT_TRUE(testimg::SameImage(doc, loaded));
    }
    std::filesystem::remove(path);
    EXPECT_EQ(steps, images * 80);
}

}  // namespace
