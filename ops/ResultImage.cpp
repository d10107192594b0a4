#include "ops/ResultImage.h"

#include "ops/Rotate.h"

#include <cstring>
#include <utility>

namespace {

// The copy an operation runs on: the image and the background colour, the
// only part of the document an operation reads besides the image.
ImageDocument Working(const ImageDocument& source)
{
    ImageDocument copy;
    copy.ReplaceImage(CopyImage(source));
    copy.BackColor = source.BackColor;
    return copy;
}

}  // namespace

Image CopyImage(const Image& image)
{
    Image copy;
    if (image.Bits) {
        copy.Bits = PixelBuffer(new uint8_t[static_cast<size_t>(image.ImageSize)]);
        std::memcpy(copy.Bits.get(), image.Bits.get(), static_cast<size_t>(image.ImageSize));
    }
    copy.FileHeader = image.FileHeader;
    copy.InfoHeader = image.InfoHeader;
    copy.ImageSize = image.ImageSize;
    copy.RowPad = image.RowPad;
    return copy;
}

Image ToneResult(const ImageDocument& source, std::span<const ChannelParams, 3> params)
{
    ImageDocument copy = Working(source);
    ApplyBrightContrast(copy, params);
    return std::move(static_cast<Image&>(copy));
}

Image FilterResult(const ImageDocument& source, const FilterKernel& kernel)
{
    ImageDocument copy = Working(source);
    ApplyFilter(copy, kernel);
    return std::move(static_cast<Image&>(copy));
}

std::optional<Image> RotateResult(const ImageDocument& source, bool resize, float angle)
{
    const RotateParams params = ComputeRotateParams(source.Width(), source.Height(), angle, resize);
    if (params.NewW > MaxImageSide || params.NewH > MaxImageSide)
        return std::nullopt;
    ImageDocument copy = Working(source);
    if (RotateImage(copy, resize, angle) != RotateOutcome::Done)
        return std::nullopt;
    return std::move(static_cast<Image&>(copy));
}
