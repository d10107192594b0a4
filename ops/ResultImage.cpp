#include "ops/ResultImage.h"

#include <utility>

Image ToneResult(const Image& source, const ToneSettings& settings)
{
    Image copy = source.Copy();
    ApplyBrightContrast(copy, settings);
    return copy;
}

Image FilterResult(const Image& source, const FilterSettings& settings)
{
    Image copy = source.Copy();
    ApplyFilter(copy, settings);
    return copy;
}

std::optional<Image> RotateResult(const Image& source, const RotateSettings& settings)
{
    const RotateParams params =
        ComputeRotateParams(source.Width(), source.Height(), settings.Angle, settings.Resize);
    if (params.NewW > MaxImageSide || params.NewH > MaxImageSide)
        return std::nullopt;
    Image copy = source.Copy();
    if (RotateImage(copy, settings) != RotateOutcome::Done)
        return std::nullopt;
    return copy;
}
