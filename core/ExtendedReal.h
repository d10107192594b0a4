// Reals with a 64-bit significand, every operation rounded once to nearest
// (ties to even): the arithmetic of long double on x86-64. Where long double
// is wider (128-bit quad on arm64) its results round differently for some
// inputs, so computations whose bytes must not depend on the processor use
// this type instead. Only what those computations need is here: exact
// construction from doubles and ratios of integers, rounding of a wider long
// double, products, and the conversions back.
#pragma once

#include <cstdint>

class ExtendedReal {
public:
    ExtendedReal() = default;

    // Exact: a double's 53 bits fit.
    static ExtendedReal FromDouble(double value);
    // value rounded to 64 bits. Rounding a long double wider than that gives
    // the value it came from correctly rounded only when that long double was
    // rounded to odd (toward zero, the last bit set when inexact).
    static ExtendedReal FromLongDouble(long double value);
    // numerator / denominator rounded to 64 bits; denominator from 1 to 2^32.
    static ExtendedReal Ratio(uint64_t numerator, uint64_t denominator);

    // The exact product rounded to 64 bits. No exponent limits: the values
    // these computations meet stay far from both ends of the range.
    ExtendedReal operator*(const ExtendedReal& other) const;

    // Exact where long double has 64 bits or more, in its range.
    long double ToLongDouble() const;
    // Rounded to 53 bits, ties to even. For values in the range of normal
    // doubles, which is all these computations produce.
    double ToDouble() const;

private:
    // value = (-1)^negative * significand * 2^exponent, the top bit of
    // significand set unless the value is zero.
    uint64_t significand_ = 0;
    int32_t exponent_ = 0;
    bool negative_ = false;

    static ExtendedReal Rounded(unsigned __int128 exact, int32_t exponent, bool negative, bool sticky);
};
