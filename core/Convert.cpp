#include "core/Convert.h"

#include <charconv>
#include <string>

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

    long double v = 0;
    const auto [end, error] = std::from_chars(normal.data(), normal.data() + normal.size(), v);
    if (error != std::errc() || end != normal.data() + normal.size())
        return false;
    value = v;
    return true;
}
