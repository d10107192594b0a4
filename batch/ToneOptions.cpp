/*
 * Makes the --tone step. The value is split into a channel, a brightness and a contrast, and each
 * is checked when the arguments are read. The step then runs ApplyBrightContrast with settings
 * that change only the chosen channels.
 */
#include "batch/ToneOptions.h"

#include "ops/Tone.h"

namespace batch {

namespace {

// An optional sign and decimal digits, from -100 to 100.
bool ParseControl(const std::string& text, int32_t& value)
{
    size_t i = 0;
    const bool negative = !text.empty() && text[0] == '-';
    if (!text.empty() && (text[0] == '-' || text[0] == '+'))
        i = 1;
    // A sign with no digits, or an empty text, is refused. The limit of nine digits keeps v * 10
    // inside int32_t, since 999999999 fits, before the range check.
    if (text.size() == i || text.size() - i > 9)
        return false;
    int32_t v = 0;
    for (; i < text.size(); ++i) {
        if (text[i] < '0' || text[i] > '9')
            return false;
        v = v * 10 + (text[i] - '0');
    }
    // "-0" and "+0" both give 0.
    v = negative ? -v : v;
    if (v < ToneControlMin || v > ToneControlMax)
        return false;
    // value is written only on success, so it keeps its old contents on failure.
    value = v;
    return true;
}

}  // namespace

std::optional<Step> MakeToneStep(const std::string& value, std::string& error)
{
    const std::vector<std::string> parts = SplitList(value, ',');
    if (parts.size() != 3) {
        error = "takes CHANNEL,BRIGHTNESS,CONTRAST, for example r,20,-10";
        return std::nullopt;
    }
    // Params index: 0 red, 1 green, 2 blue.
    int first = 0, last = 0;
    // The channel names are case-sensitive, so "R" or "ALL" is refused.
    if (parts[0] == "r")
        first = last = 0;
    else if (parts[0] == "g")
        first = last = 1;
    else if (parts[0] == "b")
        first = last = 2;
    else if (parts[0] == "all")
        first = 0, last = 2;
    else {
        error = "the channel must be r, g, b or all";
        return std::nullopt;
    }
    int32_t brightness = 0, contrast = 0;
    if (!ParseControl(parts[1], brightness) || !ParseControl(parts[2], contrast)) {
        error = "the brightness and the contrast must each be a whole number from -100 to 100";
        return std::nullopt;
    }
    ToneSettings settings;   // the identity
    // For example, "r,20,-10" puts ChannelSettings(20, -10) in Channels[0], while Channels[1] and
    // Channels[2] stay as ToneSettings made them.
    for (int channel = first; channel <= last; ++channel)
        settings.Channels[static_cast<size_t>(channel)] = ChannelSettings(brightness, contrast);
    return Step([settings](Image& image, RgbColor&) {
        ApplyBrightContrast(image, settings);
        return std::string();
    });
}

}  // namespace batch
