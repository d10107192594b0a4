#include "batch/ImageOptions.h"

#include "core/SizeCheck.h"
#include "ops/Invert.h"
#include "ops/Mirror.h"
#include "ops/Scale.h"

namespace batch {

std::optional<Step> MakeInvert(const std::string&, std::string&)
{
    return Step([](ImageDocument& doc) {
        InvertColors(doc);
        return std::string();
    });
}

std::optional<Step> MakeFill(const std::string& value, std::string& error)
{
    const std::optional<TColor> colour = ParseColorHex(value);
    if (!colour) {
        error = "the colour must be six hexadecimal digits RRGGBB, for example C86432";
        return std::nullopt;
    }
    return Step([colour = *colour](ImageDocument& doc) {
        doc.FillImage(colour);
        return std::string();
    });
}

std::optional<Step> MakeFlipHorizontal(const std::string&, std::string&)
{
    return Step([](ImageDocument& doc) {
        FlipHorizontal(doc);
        return std::string();
    });
}

std::optional<Step> MakeFlipVertical(const std::string&, std::string&)
{
    return Step([](ImageDocument& doc) {
        FlipVertical(doc);
        return std::string();
    });
}

// The two numbers go through the same check as the sizes typed into the
// editor's size dialogs, so the same texts are accepted.
std::optional<Step> MakeScale(const std::string& value, std::string& error)
{
    const std::vector<std::string> parts = SplitList(value, ',');
    int32_t width = 0, height = 0;
    const SizeCheck check =
        parts.size() == 2 ? CheckSizeText(parts[0], parts[1], width, height) : SizeCheck::NotInteger;
    switch (check) {
    case SizeCheck::Ok:
        return Step([width, height](ImageDocument& doc) {
            ScaleImage(doc, width, height);
            return std::string();
        });
    case SizeCheck::NotInteger:
        error = "takes W,H, two whole numbers, for example 640,480";
        break;
    case SizeCheck::WidthRange:
        error = "the width must be from 1 to 2048";
        break;
    case SizeCheck::HeightRange:
        error = "the height must be from 1 to 2048";
        break;
    }
    return std::nullopt;
}

}  // namespace batch
