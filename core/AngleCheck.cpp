/*
 * Turns typed angle text into a single-precision value through StrToFloat and checks its range,
 * and maps each check result to its message.
 */
#include "core/AngleCheck.h"

#include "core/Convert.h"
#include "core/Messages.h"

#include <cfloat>
#include <cmath>

AngleCheck CheckAngleText(std::string_view text, std::string_view separators, float& angle)
{
    long double value = 0;
    if (!StrToFloat(text, separators, value))
        return AngleCheck::NotReal;
    // Converting a long double beyond float's range to float is undefined behaviour, so the
    // magnitude is checked before the cast.
    if (!(std::fabs(value) <= FLT_MAX))
        return AngleCheck::Range;
    angle = static_cast<float>(value);
    if (angle > 360.0f || !(angle >= -360.0f))
        return AngleCheck::Range;
    return AngleCheck::Ok;
}

const char* AngleCheckMessage(AngleCheck result)
{
    switch (result) {
    case AngleCheck::Ok: return "";
    case AngleCheck::NotReal: return msg::AngleNotReal;
    case AngleCheck::Range: return msg::AngleRange;
    }
    return "";
}
