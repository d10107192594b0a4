// The operations as functions of their source: what the preview computes
// and what a replacing command installs. Each result is byte for byte the
// in-place operation's on a copy, headers included, and the source is left
// exactly as it was (the preview reads it from another thread while the
// window shows it); a refused rotation says why in the command's words.
#include "core/Messages.h"
#include "ops/ResultImage.h"
#include "ops/Scale.h"
#include "support/SimdLevels.h"
#include "support/TestImages.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

struct Operation {
    const char* Name;
    std::function<Checked<Image>(const Image& source)> Result;
    std::function<void(Image& image)> InPlace;
};

FilterSettings Kernel(int size)
{
    FilterSettings kernel;
    kernel.Size = size;
    for (int i = 0; i < KernelCells; ++i)
        kernel.Coef[static_cast<size_t>(i)] = static_cast<float>((i * 7) % 11 - 4) / 8;
    return kernel;
}

template <class Settings>
Operation Previewed(const char* name, const Settings& settings, std::function<void(Image&)> inPlace)
{
    return {name, [settings](const Image& source) { return ResultOf(source, settings); }, std::move(inPlace)};
}

std::vector<Operation> Operations()
{
    const ToneSettings tone = {{ChannelSettings(20, 30), ChannelSettings(-50, 0), ChannelSettings(0, -100)}};
    const RotateSettings turn = {.Angle = -30, .Resize = true, .Background = 0x336699};
    const RotateSettings quarter = {.Angle = 90, .Resize = false, .Background = 0x00FF00};
    std::vector<Operation> operations = {
        Previewed("tone", tone, [tone](Image& image) { ApplyBrightContrast(image, tone); }),
        Previewed("rotate -30 with resize", turn, [turn](Image& image) { RotateImage(image, turn); }),
        Previewed("rotate 90 in place", quarter, [quarter](Image& image) { RotateImage(image, quarter); }),
        {"scale", [](const Image& source) -> Checked<Image> { return ScaledImage(source, {7, 3}); },
         [](Image& image) { ScaleImage(image, {7, 3}); }},
    };
    for (int size : {3, 5, 7}) {
        const FilterSettings kernel = Kernel(size);
        operations.push_back(Previewed(size == 3 ? "filter 3" : size == 5 ? "filter 5" : "filter 7", kernel,
                                       [kernel](Image& image) { ApplyFilter(image, kernel); }));
    }
    return operations;
}

}  // namespace

TEST(ResultImage, IsTheInPlaceResultAndLeavesTheSourceAlone)
{
    std::vector<ImageDocument> sources;
    sources.push_back(testimg::LetterF());   // 6 x 5, 2 padding bytes a row
    for (const auto& [w, h] : {std::pair{1, 1}, {2, 2}, {3, 1}, {1, 3}, {9, 8}})
        sources.push_back(testimg::RandomDocument(w, h, static_cast<uint32_t>(w * 17 + h)));
    testsimd::ForEachLevel([&] {
        for (const Operation& operation : Operations())
            for (const ImageDocument& source : sources) {
                SCOPED_TRACE(std::string(operation.Name) + " of " + std::to_string(source.Width()) + " x " +
                             std::to_string(source.Height()));
                const ImageDocument untouched = testimg::Copy(source);
                ImageDocument expected = testimg::Copy(source);
                operation.InPlace(expected);
                const Checked<Image> result = operation.Result(source);
                ASSERT_TRUE(result.Ok());
                EXPECT_TRUE(testimg::SameImage(result.Value(), expected));
                EXPECT_TRUE(testimg::SameImage(source, untouched));
            }
    });
}

// Refused before anything is made: the source stays, and the reason is the
// message the rotate command shows.
TEST(ResultImage, ARotationTooLargeIsRefusedWithTheCommandsMessage)
{
    const ImageDocument source = testimg::RandomDocument(MaxImageSide, 300, 5);
    const ImageDocument untouched = testimg::Copy(source);
    const Checked<Image> result = ResultOf(source, RotateSettings{.Angle = 10, .Resize = true});
    ASSERT_FALSE(result.Ok());
    EXPECT_STREQ(result.Refusal(), msg::RotateTooLarge);
    EXPECT_TRUE(testimg::SameImage(source, untouched));
}
