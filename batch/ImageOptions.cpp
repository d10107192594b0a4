#include "batch/ImageOptions.h"

#include "core/Convert.h"
#include "ops/Crop.h"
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

// X and Y are read as the editor reads whole numbers, W and H as its size
// dialogs read sizes. Whether the rectangle lies inside the picture is known
// only when the step runs, after the steps before it.
std::optional<Step> MakeCrop(const std::string& value, std::string& error)
{
    const char* const syntax = "takes X,Y,W,H, four whole numbers, for example 10,20,640,480";
    const std::vector<std::string> parts = SplitList(value, ',');
    CropSettings rect;
    if (parts.size() != 4 || !StrToInt(parts[0], rect.X) || !StrToInt(parts[1], rect.Y)) {
        error = syntax;
        return std::nullopt;
    }
    PixelSize size;
    if (!ParseSize(parts[2], parts[3], size, syntax, error))
        return std::nullopt;
    rect.Width = size.Width;
    rect.Height = size.Height;
    return Step([rect](Image& image, RgbColor&) {
        if (!CropFits(rect, image.Width(), image.Height()))
            return "--crop: the rectangle of " + std::to_string(rect.Width) + " x " + std::to_string(rect.Height) +
                   " pixels at " + std::to_string(rect.X) + "," + std::to_string(rect.Y) +
                   " does not lie inside the picture of " + std::to_string(image.Width()) + " x " +
                   std::to_string(image.Height()) + " pixels";
        CropImage(image, rect);
        return std::string();
    });
}

}  // namespace batch
