#include "ops/ResultImage.h"

#include "ops/Rotate.h"

#include <cstring>
#include <new>
#include <utility>

Image CopyImage(const Image& image)
{
    Image copy;
    if (image.Bits) {
        copy.Bits = AllocatePixels(static_cast<size_t>(image.ImageSize));
        if (!copy.Bits)
            throw std::bad_alloc();
        std::memcpy(copy.Bits.get(), image.Bits.get(), static_cast<size_t>(image.ImageSize));
    }
    copy.FileHeader = image.FileHeader;
    copy.InfoHeader = image.InfoHeader;
    copy.ImageSize = image.ImageSize;
    copy.RowPad = image.RowPad;
    return copy;
}

Image ToneResult(const Image& source, std::span<const ChannelParams, 3> params)
{
    Image copy = CopyImage(source);
    ApplyBrightContrast(copy, params);
    return copy;
}

Image FilterResult(const Image& source, const FilterKernel& kernel)
{
    Image copy = CopyImage(source);
    ApplyFilter(copy, kernel);
    return copy;
}

std::optional<Image> RotateResult(const Image& source, bool resize, float angle, RgbColor background)
{
    const RotateParams params = ComputeRotateParams(source.Width(), source.Height(), angle, resize);
    if (params.NewW > MaxImageSide || params.NewH > MaxImageSide)
        return std::nullopt;
    Image copy = CopyImage(source);
    if (RotateImage(copy, resize, angle, background) != RotateOutcome::Done)
        return std::nullopt;
    return copy;
}
