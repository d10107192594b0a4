#include "ops/Rotate.h"

#include "core/ExtendedReal.h"
#include "ops/RotateMap.h"

#include <cmath>
#include <utility>

namespace {

constexpr double Pi = 3.141592653589793;

}  // namespace

double RotationRadians(float degrees)
{
    // Rounded to a 64-bit significand after each step whatever the width of
    // long double, so that every processor turns by the same double.
    static const ExtendedReal oneOver180 = ExtendedReal::Ratio(1, 180);
    const ExtendedReal product = ExtendedReal::FromDouble(degrees) * ExtendedReal::FromDouble(Pi) * oneOver180;
    return product.ToDouble();
}

double RoundHalfUp(double x)
{
    const double below = std::floor(x);
    return x - below >= 0.5 ? std::ceil(x) : below;
}

RotateParams ComputeRotateParams(int32_t oldW, int32_t oldH, float angle, bool resize)
{
    // The callers check the angle; a non-finite one would make the
    // conversions to fixed point undefined, so it is taken as no turn.
    if (!std::isfinite(angle))
        angle = 0;

    RotateParams p;
    const double rad = RotationRadians(angle);
    p.CosF = static_cast<float>(std::cos(rad));
    p.SinF = static_cast<float>(std::sin(rad));
    // |CosF|, |SinF| <= 1, so the products are exact and fit.
    p.Cos16 = static_cast<int32_t>(p.CosF * 65536.0f);
    p.Sin16 = static_cast<int32_t>(p.SinF * 65536.0f);

    if (resize) {
        const long double absCos = std::fabs(p.CosF);
        const long double absSin = std::fabs(p.SinF);
        const double width = static_cast<double>(absCos * oldW + absSin * oldH);
        const double height = static_cast<double>(absSin * oldW + absCos * oldH);
        p.NewW = static_cast<int32_t>(RoundHalfUp(width));
        p.NewH = static_cast<int32_t>(RoundHalfUp(height));
    } else {
        p.NewW = oldW;
        p.NewH = oldH;
    }

    const int64_t hw = p.NewW >> 1;
    const int64_t hh = p.NewH >> 1;
    const int64_t ix = int64_t{oldW} * 32768 - hw * p.Cos16 + hh * p.Sin16;
    const int64_t iy = int64_t{oldH} * 32768 - hh * p.Cos16 - hw * p.Sin16;
    // Ix - (Sin16 + 1) * 0.5 and Iy - (1 - Sin16) * 0.5 truncated toward zero:
    // twice the value is an integer, and integer division truncates toward
    // zero (-0.5 gives 0, -3250470.5 gives -3250470).
    p.X0 = static_cast<int32_t>((2 * ix - (int64_t{p.Sin16} + 1)) / 2);
    p.Y0 = static_cast<int32_t>((2 * iy - (1 - int64_t{p.Sin16})) / 2);
    return p;
}

RotateMapping MakeRotateMapping(const Image& source, const RotateParams& params, uint8_t* target,
                                RgbColor background)
{
    RotateMapping m;
    m.Source = source.Bits.get();
    m.SourceWidth = source.Width();
    m.SourceHeight = source.Height();
    m.SourceStride = source.Stride();
    m.Target = target;
    m.TargetWidth = params.NewW;
    m.TargetHeight = params.NewH;
    m.TargetStride = 3 * params.NewW + RowPadFor(params.NewW);
    m.X0 = params.X0;
    m.Y0 = params.Y0;
    m.Cos16 = params.Cos16;
    m.Sin16 = params.Sin16;
    m.Background = background;
    return m;
}

namespace {

std::optional<Image> Rotated(const Image& source, const RotateSettings& settings,
                             void (*map)(const RotateMapping&))
{
    const RotateParams p = ComputeRotateParams(source.Width(), source.Height(), settings.Angle, settings.Resize);
    if (settings.Resize && (p.NewW > MaxImageSide || p.NewH > MaxImageSide))
        return std::nullopt;
    Image result = Image::Allocate(p.NewW, p.NewH);
    map(MakeRotateMapping(source, p, result.Bits.get(), settings.Background));
    return result;
}

RotateOutcome Install(Image& image, std::optional<Image>&& rotated)
{
    if (!rotated)
        return RotateOutcome::TooLarge;
    image.ReplaceImage(std::move(*rotated));
    return RotateOutcome::Done;
}

}  // namespace

std::optional<Image> RotatedImage(const Image& source, const RotateSettings& settings)
{
    return Rotated(source, settings, MapRotation);
}

RotateOutcome RotateImage(Image& image, const RotateSettings& settings)
{
    return Install(image, RotatedImage(image, settings));
}

namespace reference {

RotateOutcome RotateImage(Image& image, const RotateSettings& settings)
{
    return Install(image, Rotated(image, settings, reference::MapRotation));
}

}  // namespace reference
