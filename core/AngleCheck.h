// The check of a typed rotation angle: a real number from -360 to +360
// degrees, stored in single precision.
#pragma once

#include <string_view>

enum class AngleCheck {
    Ok,
    NotReal,   // the text is not a real number
    Range,     // the value lies outside -360..+360, or beyond single precision
};

// Reads text with StrToFloat (separators as there) and checks it:
//   - not a real number: NotReal, angle unchanged;
//   - a real beyond the single-precision range (1e39, say): Range, angle
//     unchanged (no conversion is attempted, so nothing overflows);
//   - otherwise angle receives the value rounded to single precision, and
//     that value must be >= -360 and <= 360 (both ends accepted, compared in
//     single precision: 360.00001 rounds to 360 and passes, 360.0001 rounds
//     to 360.00009155 and is Range while angle holds it).
AngleCheck CheckAngleText(std::string_view text, std::string_view separators, float& angle);

// The message for a failed check.
const char* AngleCheckMessage(AngleCheck result);
