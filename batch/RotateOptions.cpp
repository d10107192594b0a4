/*
 * Makes the --rotate and --background steps, which share the run's background colour. --background
 * steps write that colour and --rotate steps read it when they run, so the order of the options
 * decides the colour each rotation uses.
 */
#include "batch/RotateOptions.h"

#include "core/AngleCheck.h"
#include "ops/Rotate.h"
#include "core/Messages.h"

namespace batch {

std::optional<Step> MakeRotateStep(const std::string& value, std::string& error)
{
    const std::vector<std::string> parts = SplitList(value, ',');
    // "30" gives one part and "30,resize" gives two. "30,Resize", a third part or any second word
    // other than resize is refused.
    if (parts.size() > 2 || (parts.size() == 2 && parts[1] != "resize")) {
        error = "takes ANGLE or ANGLE,resize, for example 30 or -22.5,resize";
        return std::nullopt;
    }
    RotateSettings settings;
    switch (CheckAngleText(parts[0], ".", settings.Angle)) {
    case AngleCheck::Ok:
        break;
    case AngleCheck::NotReal:
        error = "the angle must be a real number written with a full stop, for example 30 or -22.5";
        return std::nullopt;
    case AngleCheck::Range:
        error = "the angle must be from -360 to 360 degrees";
        return std::nullopt;
    }
    settings.Resize = parts.size() == 2;
    return Step([settings](Image& image, RgbColor& background) -> std::string {
        // The background in force when the step runs.
        RotateSettings turn = settings;
        // The copy takes the background at run time rather than when the step was made, so a
        // --background given earlier on the command line applies here.
        turn.Background = background;
        // The editor's message makes Execute print it and end with ExitFailed, without saving.
        if (RotateImage(image, turn) == RotateOutcome::TooLarge)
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
    // The step changes only the shared colour, never the image, and it never refuses.
    return Step([colour = *colour](Image&, RgbColor& background) -> std::string {
        background = colour;
        return "";
    });
}

}  // namespace batch
