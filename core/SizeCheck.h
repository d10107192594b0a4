// The one check of typed image sizes: two integers, each from 1 to MaxImageSide.
#pragma once

#include <cstdint>
#include <string_view>

enum class SizeCheck {
    Ok,
    NotInteger,    // either text is not an integer
    WidthRange,    // the width is outside 1..MaxImageSide
    HeightRange,   // the height is outside 1..MaxImageSide
};

// Converts both texts before any range check: width receives the converted
// width even when the height text then fails. Only the first failure counts.
SizeCheck CheckSizeText(std::string_view widthText, std::string_view heightText, int32_t& width, int32_t& height);

// The message for a failed check, and whether it is a warning (the range
// messages) rather than an error.
const char* SizeCheckMessage(SizeCheck result);
bool SizeCheckIsWarning(SizeCheck result);
