/*
 * Converts the typed width and height into integers, reports the first failing check as a
 * SizeCheck, and maps each result to its message and to whether it is a warning.
 */
#include "core/SizeCheck.h"

#include "core/Convert.h"
#include "core/Document.h"
#include "core/Messages.h"

SizeCheck CheckSizeText(std::string_view widthText, std::string_view heightText, int32_t& width, int32_t& height)
{
    const bool widthRead = StrToInt(widthText, width);
    // The height text is read only when the width text converted, so a bad width leaves height as
    // it was.
    const bool heightRead = widthRead && StrToInt(heightText, height);
    if (!widthRead || !heightRead)
        return SizeCheck::NotInteger;
    // Width is checked before height, so a size of 0 by 0 reports WidthRange.
    if (width < 1 || width > MaxImageSide)
        return SizeCheck::WidthRange;
    if (height < 1 || height > MaxImageSide)
        return SizeCheck::HeightRange;
    return SizeCheck::Ok;
}

const char* SizeCheckMessage(SizeCheck result)
{
    switch (result) {
    case SizeCheck::Ok: return "";
    case SizeCheck::NotInteger: return msg::SizeNotInteger;
    case SizeCheck::WidthRange: return msg::WidthRange;
    case SizeCheck::HeightRange: return msg::HeightRange;
    }
    return "";
}

bool SizeCheckIsWarning(SizeCheck result)
{
    return result == SizeCheck::WidthRange || result == SizeCheck::HeightRange;
}
