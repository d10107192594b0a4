#include "ops/ResultImage.h"

#include "ops/Rotate.h"

#include <utility>

Image ToneResult(const Image& source, std::span<const ChannelParams, 3> params)
{
    Image copy = source.Copy();
    ApplyBrightContrast(copy, params);
    return copy;
}

Image FilterResult(const Image& source, const FilterKernel& kernel)
{
    Image copy = source.Copy();
    ApplyFilter(copy, kernel);
    return copy;
}

std::optional<Image> RotateResult(const Image& source, bool resize, float angle, RgbColor background)
{
    const RotateParams params = ComputeRotateParams(source.Width(), source.Height(), angle, resize);
    if (params.NewW > MaxImageSide || params.NewH > MaxImageSide)
        return std::nullopt;
    Image copy = source.Copy();
    if (RotateImage(copy, resize, angle, background) != RotateOutcome::Done)
        return std::nullopt;
    return copy;
}
