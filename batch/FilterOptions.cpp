/*
 * Makes the --blur and --filter steps. MakeFilterStep checks the whole N:c1,c2,... value when the
 * arguments are read, turns each coefficient text into a kernel cell through ParseCoefficient, and
 * stores the finished kernel by value in the step. Neither step refuses when it runs.
 */
#include "batch/FilterOptions.h"

#include "core/Convert.h"
#include "ops/filter/Filter.h"

#include <string_view>

namespace batch {

std::optional<Step> MakeBlurStep(const std::string&, std::string&)
{
    // The step ignores both the value and the background, and it always returns an empty string.
    return Step([](Image& image, RgbColor&) {
        BlurImage(image);
        return std::string();
    });
}

namespace {

// A coefficient as a decimal number, or as a fraction of two whole numbers
// made as the dialog makes its blur presets (FractionToCoefficient). where
// names it in the error.
bool ParseCoefficient(const std::string& text, const std::string& where, float& coefficient, std::string& error)
{
    const size_t slash = text.find('/');
    // The text is split at the first slash, and each side must read as a whole number through
    // StrToInt. A zero denominator is refused before FractionToCoefficient is called.
    if (slash != std::string::npos) {
        int32_t numerator = 0, denominator = 0;
        if (!StrToInt(std::string_view(text).substr(0, slash), numerator) ||
            !StrToInt(std::string_view(text).substr(slash + 1), denominator)) {
            error = where + " is not a fraction of two whole numbers";
            return false;
        }
        if (denominator == 0) {
            error = where + " divides by zero";
            return false;
        }
        coefficient = FractionToCoefficient(numerator, denominator);
        return true;
    }
    long double real = 0;
    // The decimal point is always ".", whatever the locale. RealToCoefficient refuses a number
    // that does not fit in single precision.
    if (!StrToFloat(text, ".", real)) {
        error = where + " is not a number (use '.' as the decimal point)";
        return false;
    }
    if (!RealToCoefficient(real, coefficient)) {
        error = where + " lies beyond the single-precision range";
        return false;
    }
    return true;
}

}  // namespace

std::optional<Step> MakeFilterStep(const std::string& value, std::string& error)
{
    const size_t colon = value.find(':');
    const std::string size = value.substr(0, colon);
    // The size text must be exactly "3", "5" or "7", so "03", "9" or a value with no colon gets
    // this message.
    if (colon == std::string::npos || (size != "3" && size != "5" && size != "7")) {
        error = "expects N:c1,c2,... with N 3, 5 or 7";
        return std::nullopt;
    }
    FilterSettings kernel;
    kernel.Size = size[0] - '0';
    const std::vector<std::string> texts = SplitList(value.substr(colon + 1), ',');
    const size_t count = static_cast<size_t>(kernel.Size * kernel.Size);
    // For example, "3:1,2" gets "a 3 x 3 kernel needs 9 coefficients, got 2".
    if (texts.size() != count) {
        error = "a " + size + " x " + size + " kernel needs " + std::to_string(count) + " coefficients, got " +
                std::to_string(texts.size());
        return std::nullopt;
    }
    for (size_t i = 0; i < count; ++i) {
        const std::string where = "coefficient " + std::to_string(i + 1) + " '" + texts[i] + "'";
        // Cells are filled row by row: in a 3 x 3 kernel, i 4 is At(1, 1), the centre. The message
        // numbers cells from 1, and the first bad cell ends the parsing.
        if (!ParseCoefficient(texts[i], where, kernel.At(static_cast<int>(i) / kernel.Size,
                                                          static_cast<int>(i) % kernel.Size),
                              error))
            return std::nullopt;
    }
    return Step([kernel](Image& image, RgbColor&) {
        ApplyFilter(image, kernel);
        return std::string();
    });
}

}  // namespace batch
