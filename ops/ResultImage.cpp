/*
 * Runs the tone, filter and rotate operations so that each returns a Checked image made from the
 * source without changing it; only rotation can be refused, with msg::RotateTooLarge.
 */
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
    return FilteredImage(source, settings);
}

Checked<Image> ResultOf(const Image& source, const RotateSettings& settings)
{
    std::optional<Image> rotated = RotatedImage(source, settings);
    // RotatedImage returns nothing only when it refuses the size, and it decides that before
    // allocating anything.
    if (!rotated)
        return Checked<Image>::Refused(msg::RotateTooLarge);
    return std::move(*rotated);
}
