#include "batch/RotateOptions.h"

#include "core/AngleCheck.h"
#include "ops/Rotate.h"
#include "core/Messages.h"

namespace batch {

std::optional<Step> MakeRotateStep(const std::string& value, std::string& error)
{
    const std::vector<std::string> parts = SplitList(value, ',');
    if (parts.size() > 2 || (parts.size() == 2 && parts[1] != "resize")) {
        error = "takes ANGLE or ANGLE,resize, for example 30 or -22.5,resize";
        return std::nullopt;
    }
    float angle = 0;
    switch (CheckAngleText(parts[0], ".", angle)) {
    case AngleCheck::Ok:
        break;
    case AngleCheck::NotReal:
        error = "the angle must be a real number written with a full stop, for example 30 or -22.5";
        return std::nullopt;
    case AngleCheck::Range:
        error = "the angle must be from -360 to 360 degrees";
        return std::nullopt;
    }
    const bool resize = parts.size() == 2;
    return Step([angle, resize](Image& image, RgbColor& background) -> std::string {
        if (RotateImage(image, resize, angle, background) == RotateOutcome::TooLarge)
            return msg::RotateTooLarge;
        return "";
    });
}

std::optional<Step> MakeBackgroundStep(const std::string& value, std::string& error)
{
    const std::optional<RgbColor> colour = ParseColorHex(value);
    if (!colour) {
        error = "the colour must be six hexadecimal digits RRGGBB";
        return std::nullopt;
    }
    return Step([colour = *colour](Image&, RgbColor& background) -> std::string {
        background = colour;
        return "";
    });
}

}  // namespace batch
