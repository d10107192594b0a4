#include "batch/ImageOptions.h"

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
    const std::optional<RgbColor> colour = ParseColorHex(value);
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
    const char* const syntax = "takes W,H, two whole numbers, for example 640,480";
    const std::vector<std::string> parts = SplitList(value, ',');
    int32_t width = 0, height = 0;
    if (parts.size() != 2) {
        error = syntax;
        return std::nullopt;
    }
    if (!ParseSize(parts[0], parts[1], width, height, syntax, error))
        return std::nullopt;
    return Step([width, height](ImageDocument& doc) {
        ScaleImage(doc, width, height);
        return std::string();
    });
}

}  // namespace batch
