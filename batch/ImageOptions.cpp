#include "batch/ImageOptions.h"

#include "ops/Invert.h"
#include "ops/Mirror.h"
#include "ops/Scale.h"

namespace batch {

std::optional<Step> MakeInvert(const std::string&, std::string&)
{
    return Step([](Image& image, RgbColor&) {
        InvertColors(image);
        return std::string();
    });
}

std::optional<Step> MakeFill(const std::string& value, std::string& error)
{
    const std::optional<RgbColor> colour = ParseColorHex(value);
    if (!colour) {
        error = "the colour must be six hexadecimal digits RRGGBB, for example C86432";
        return std::nullopt;
    }
    return Step([colour = *colour](Image& image, RgbColor&) {
        image.FillImage(colour);
        return std::string();
    });
}

std::optional<Step> MakeFlipHorizontal(const std::string&, std::string&)
{
    return Step([](Image& image, RgbColor&) {
        FlipHorizontal(image);
        return std::string();
    });
}

std::optional<Step> MakeFlipVertical(const std::string&, std::string&)
{
    return Step([](Image& image, RgbColor&) {
        FlipVertical(image);
        return std::string();
    });
}

// The two numbers go through the same check as the sizes typed into the
// editor's size dialogs, so the same texts are accepted.
std::optional<Step> MakeScale(const std::string& value, std::string& error)
{
    const char* const syntax = "takes W,H, two whole numbers, for example 640,480";
    const std::vector<std::string> parts = SplitList(value, ',');
    PixelSize size;
    if (parts.size() != 2) {
        error = syntax;
        return std::nullopt;
    }
    if (!ParseSize(parts[0], parts[1], size, syntax, error))
        return std::nullopt;
    return Step([size](Image& image, RgbColor&) {
        ScaleImage(image, size);
        return std::string();
    });
}

}  // namespace batch
