#include "ops/ResultImage.h"

#include "core/Messages.h"

#include <utility>

Checked<Image> ResultOf(const Image& source, const ToneSettings& settings)
{
    Image copy = source.Copy();
    ApplyBrightContrast(copy, settings);
    return copy;
}

Checked<Image> ResultOf(const Image& source, const FilterSettings& settings)
{
    Image copy = source.Copy();
    ApplyFilter(copy, settings);
    return copy;
}

Checked<Image> ResultOf(const Image& source, const RotateSettings& settings)
{
    const RotateParams params =
        ComputeRotateParams(source.Width(), source.Height(), settings.Angle, settings.Resize);
    if (params.NewW > MaxImageSide || params.NewH > MaxImageSide)
        return Checked<Image>::Refused(msg::RotateTooLarge);
    Image copy = source.Copy();
    if (RotateImage(copy, settings) != RotateOutcome::Done)
        return Checked<Image>::Refused(msg::RotateTooLarge);
    return copy;
}
