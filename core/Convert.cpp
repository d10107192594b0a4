#include "core/Convert.h"

#include "core/ExtendedReal.h"

#include <cfenv>
#include <cfloat>
#include <charconv>
#include <cmath>
#include <string>

#include <locale.h>
#include <stdlib.h>

namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

int HexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

#if LDBL_MANT_DIG == 64

// long double is the 64-bit significand format itself; from_chars rounds
// once to it and refuses values beyond its range (overflow and underflow).
bool ReadExtended(const std::string& normal, long double& value)
{
    long double v = 0;
    const auto [end, error] = std::from_chars(normal.data(), normal.data() + normal.size(), v);
    if (error != std::errc() || end != normal.data() + normal.size())
        return false;
    value = v;
    return true;
}

#else

// A wider long double (113 bits on arm64). Reading straight into it and then
// rounding to 64 bits would round twice, which for a text close to halfway
// between two 64-bit values gives the other one. The text is read rounded
// down and rounded up instead: equal, the value is exact; otherwise the one
// of the two whose last bit is odd is the value rounded to odd, which rounds
// to 64 bits exactly as the text itself would. The range is the 64-bit
// format's: beyond its largest value fails, as does a value below its
// smallest normal that its denormals do not hold exactly.
bool ReadExtended(const std::string& normal, long double& value)
{
    static const locale_t c = ::newlocale(LC_ALL_MASK, "C", locale_t{});
    if (!c)
        return false;
    const int savedRounding = std::fegetround();
    std::fesetround(FE_DOWNWARD);
    const long double down = ::strtold_l(normal.c_str(), nullptr, c);
    std::fesetround(FE_UPWARD);
    const long double up = ::strtold_l(normal.c_str(), nullptr, c);
    std::fesetround(savedRounding);

    long double odd = down;
    if (up != down) {
        int exponent = 0;
        const long double fraction = std::frexp(std::fabs(down), &exponent);
        const bool downIsEven = std::fmod(std::ldexp(fraction, LDBL_MANT_DIG), 2.0L) == 0;
        odd = downIsEven ? up : down;
    }
    constexpr int MinNormalExponent = -16382;   // the same in both formats
    constexpr int DenormalBits = 63;            // below it, 64-bit denormals end at 2^-16445
    if (std::fabs(odd) < std::ldexp(1.0L, MinNormalExponent)) {
        const long double scaled = std::ldexp(odd, DenormalBits - MinNormalExponent);
        if (up != down || scaled != std::trunc(scaled))
            return false;
        value = odd;
        return true;
    }
    const long double largest = std::ldexp(static_cast<long double>(UINT64_MAX), 16383 - 63);
    const long double rounded = std::isinf(odd) ? odd : ExtendedReal::FromLongDouble(odd).ToLongDouble();
    if (!(std::fabs(rounded) <= largest))
        return false;
    value = rounded;
    return true;
}

#endif

}  // namespace

bool StrToInt(std::string_view text, int32_t& value)
{
    size_t i = 0;
    while (i < text.size() && text[i] == ' ')
        ++i;
    std::string_view rest = text.substr(i);
    if (rest.empty())
        return false;

    size_t hexStart = 0;
    if (rest[0] == '$' || rest[0] == 'x' || rest[0] == 'X')
        hexStart = 1;
    else if (rest.size() >= 2 && rest[0] == '0' && (rest[1] == 'x' || rest[1] == 'X'))
        hexStart = 2;
    if (hexStart) {
        const std::string_view digits = rest.substr(hexStart);
        if (digits.empty() || digits.size() > 8)
            return false;
        uint32_t v = 0;
        for (char c : digits) {
            const int d = HexDigit(c);
            if (d < 0)
                return false;
            v = v << 4 | static_cast<uint32_t>(d);
        }
        value = static_cast<int32_t>(v);
        return true;
    }

    bool negative = false;
    if (rest[0] == '+' || rest[0] == '-') {
        negative = rest[0] == '-';
        rest.remove_prefix(1);
    }
    if (rest.empty())
        return false;
    int64_t v = 0;
    for (char c : rest) {
        if (!IsDigit(c))
            return false;
        v = v * 10 + (c - '0');
        if (v > int64_t{INT32_MAX} + 1)
            return false;
    }
    if (negative)
        v = -v;
    if (v > INT32_MAX)
        return false;
    value = static_cast<int32_t>(v);
    return true;
}

namespace {

// Takes an optional sign at text[i], i left past it; a minus is appended to
// out, a plus is dropped.
void TakeSign(std::string_view text, size_t& i, std::string& out)
{
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        if (text[i] == '-')
            out += '-';
        ++i;
    }
}

// The digits from text[i] on, i left past them.
std::string_view TakeDigits(std::string_view text, size_t& i)
{
    const size_t start = i;
    while (i < text.size() && IsDigit(text[i]))
        ++i;
    return text.substr(start, i - start);
}

// Reads the sign and digits of an exponent from text[i] on, i left past
// them, and appends "e[-]digits" to normal; without digits ("1e", "1e-")
// nothing is appended and the letter and sign are still taken.
void ReadExponent(std::string_view text, size_t& i, std::string& normal)
{
    std::string exponent = "e";
    TakeSign(text, i, exponent);
    const std::string_view digits = TakeDigits(text, i);
    if (!digits.empty()) {
        exponent += digits;
        normal += exponent;
    }
}

}  // namespace

bool StrToFloat(std::string_view text, std::string_view separators, long double& value)
{
    size_t i = 0;
    const size_t n = text.size();
    auto isSeparator = [&](char c) { return separators.find(c) != std::string_view::npos; };
    while (i < n && text[i] == ' ')
        ++i;

    // Rebuilt in the form from_chars reads: [-]digits.digits[e[-]digits].
    std::string normal;
    TakeSign(text, i, normal);
    const std::string_view intDigits = TakeDigits(text, i);
    bool hasSeparator = false;
    std::string_view fracDigits;
    if (i < n && isSeparator(text[i])) {
        hasSeparator = true;
        fracDigits = TakeDigits(text, ++i);
    }
    if (intDigits.empty() && !hasSeparator)
        return false;
    normal += intDigits.empty() ? std::string_view("0") : intDigits;
    if (!fracDigits.empty()) {
        normal += '.';
        normal += fracDigits;
    }
    if (i < n && (text[i] == 'e' || text[i] == 'E'))
        ReadExponent(text, ++i, normal);
    while (i < n && text[i] == ' ')
        ++i;
    if (i != n)
        return false;

    return ReadExtended(normal, value);
}
