#include "core/ExtendedReal.h"

#include <bit>
#include <cfloat>
#include <cmath>

namespace {

using uint128 = unsigned __int128;

int BitWidth(uint128 value)
{
    const auto high = static_cast<uint64_t>(value >> 64);
    return high ? 64 + std::bit_width(high) : std::bit_width(static_cast<uint64_t>(value));
}

}  // namespace

// exact * 2^exponent, plus a nonzero remainder below its last bit when
// sticky, rounded to a 64-bit significand, ties to even.
ExtendedReal ExtendedReal::Rounded(uint128 exact, int32_t exponent, bool negative, bool sticky)
{
    ExtendedReal r;
    r.negative_ = negative;
    if (exact == 0)
        return r;
    const int drop = BitWidth(exact) - 64;
    if (drop <= 0) {
        // sticky is never set with fewer than 64 bits: the callers shift
        // everything they have into view first.
        r.significand_ = static_cast<uint64_t>(exact) << -drop;
        r.exponent_ = exponent + drop;
        return r;
    }
    const uint128 kept = exact >> drop;
    const uint128 rest = exact - (kept << drop);
    const uint128 half = uint128(1) << (drop - 1);
    uint128 rounded = kept;
    if (rest > half || (rest == half && (sticky || (kept & 1))))
        ++rounded;
    int32_t e = exponent + drop;
    if (rounded >> 64) {   // carried into a 65th bit: 2^64, exactly representable
        rounded >>= 1;
        ++e;
    }
    r.significand_ = static_cast<uint64_t>(rounded);
    r.exponent_ = e;
    return r;
}

ExtendedReal ExtendedReal::FromDouble(double value)
{
    if (value == 0)
        return Rounded(0, 0, std::signbit(value), false);
    int exponent = 0;
    const double fraction = std::frexp(std::fabs(value), &exponent);   // in [0.5, 1)
    const auto bits = static_cast<uint64_t>(std::ldexp(fraction, 53));
    return Rounded(bits, exponent - 53, value < 0, false);
}

ExtendedReal ExtendedReal::FromLongDouble(long double value)
{
    static_assert(LDBL_MANT_DIG >= 64 && LDBL_MANT_DIG <= 126, "a long double significand must fit 128 bits");
    if (value == 0)
        return Rounded(0, 0, std::signbit(value), false);
    int exponent = 0;
    const long double fraction = std::frexp(std::fabs(value), &exponent);
    const auto bits = static_cast<uint128>(std::ldexp(fraction, LDBL_MANT_DIG));
    return Rounded(bits, exponent - LDBL_MANT_DIG, value < 0, false);
}

ExtendedReal ExtendedReal::Ratio(uint64_t numerator, uint64_t denominator)
{
    if (numerator == 0)
        return Rounded(0, 0, false, false);
    // With the numerator shifted to 127 bits and a denominator of at most 33
    // bits, the quotient has more than 64 bits and the remainder only tells
    // whether anything lies below them.
    const int shift = 127 - std::bit_width(numerator);
    const uint128 scaled = uint128(numerator) << shift;
    const uint128 quotient = scaled / denominator;
    const bool sticky = scaled % denominator != 0;
    return Rounded(quotient, -shift, false, sticky);
}

ExtendedReal ExtendedReal::operator*(const ExtendedReal& other) const
{
    const uint128 product = uint128(significand_) * other.significand_;
    return Rounded(product, exponent_ + other.exponent_, negative_ != other.negative_, false);
}

long double ExtendedReal::ToLongDouble() const
{
    const long double magnitude = std::ldexp(static_cast<long double>(significand_), exponent_);
    return negative_ ? -magnitude : magnitude;
}

double ExtendedReal::ToDouble() const
{
    if (significand_ == 0)
        return negative_ ? -0.0 : 0.0;
    // 64 bits to 53, ties to even; a carry gives 2^53, still exact.
    const uint64_t kept = significand_ >> 11;
    const uint64_t rest = significand_ & 0x7FF;
    uint64_t rounded = kept;
    if (rest > 0x400 || (rest == 0x400 && (kept & 1)))
        ++rounded;
    const double magnitude = std::ldexp(static_cast<double>(rounded), exponent_ + 11);
    return negative_ ? -magnitude : magnitude;
}
