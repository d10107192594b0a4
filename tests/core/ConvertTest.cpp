/*
 * Tests for the text readers behind the edit boxes: StrToInt for integers with decimal or hex
 * prefixes, StrToFloat for reals with a caller-given set of decimal separators, and CheckSizeText
 * with its messages for the two image sides. Each parameterised test pairs a text with its
 * expected result, or with no result when the text must be refused. The output variable starts at
 * a sentinel, so a refusal is also checked to leave it untouched.
 */
#include "core/Convert.h"
#include "core/ExtendedReal.h"
#include "core/SizeCheck.h"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>

// Case types are local to this file: a same-named type in another test
// file would otherwise be one type to the linker.
namespace {

// An empty Expected means StrToInt must return false and leave its output alone.
struct IntCase {
    const char* Text;
    std::optional<int32_t> Expected;
};

class StrToIntTest : public ::testing::TestWithParam<IntCase> {};

}  // namespace

TEST_P(StrToIntTest, ReadsTheEditBoxSyntax)
{
    const IntCase c = GetParam();
    // 12345 is the sentinel: for a refused text, the check below expects it to remain unchanged.
    int32_t value = 12345;
    const bool read = StrToInt(c.Text, value);
    ASSERT_EQ(read, c.Expected.has_value()) << '"' << c.Text << '"';
    EXPECT_EQ(value, c.Expected.value_or(12345)) << '"' << c.Text << '"';
}

// "$", "0x", "x" and their capitals select hex, so "$100" reads 256. "$FFFFFFFF" fills all 32 bits
// and reads -1, while "$100000000" needs a 33rd bit and is refused. Leading spaces and one sign
// before the digits are accepted. Trailing spaces, tabs, a sign before a hex prefix, and a space
// after the sign are refused. Leading zeros stay decimal, so "007" reads 7.
INSTANTIATE_TEST_SUITE_P(
    Texts, StrToIntTest,
    ::testing::Values(IntCase{"256", 256}, IntCase{"2048", 2048}, IntCase{"2049", 2049}, IntCase{"0", 0},
                      IntCase{"-5", -5}, IntCase{"  100", 100}, IntCase{"100 ", std::nullopt},
                      IntCase{"+100", 100}, IntCase{"$100", 256}, IntCase{"0x800", 2048}, IntCase{"x800", 2048},
                      IntCase{"X800", 2048}, IntCase{"0X800", 2048}, IntCase{"$FFFFFFFF", -1},
                      IntCase{"$ffffffff", -1}, IntCase{"$100000000", std::nullopt}, IntCase{"$", std::nullopt},
                      IntCase{"0x", std::nullopt}, IntCase{"-$10", std::nullopt}, IntCase{"+$10", std::nullopt},
                      IntCase{"1e3", std::nullopt}, IntCase{"12.5", std::nullopt}, IntCase{"12,5", std::nullopt},
                      IntCase{"", std::nullopt}, IntCase{"   ", std::nullopt}, IntCase{"+", std::nullopt},
                      IntCase{"-", std::nullopt}, IntCase{"abc", std::nullopt},
                      IntCase{"99999999999", std::nullopt}, IntCase{"2147483647", 2147483647},
                      IntCase{"2147483648", std::nullopt}, IntCase{"-2147483648", INT32_MIN},
                      IntCase{"-2147483649", std::nullopt}, IntCase{"\t5", std::nullopt},
                      IntCase{"007", 7}, IntCase{"05", 5}, IntCase{" +5", 5}, IntCase{"+ 5", std::nullopt}));

namespace {

// Separators lists every character accepted as the decimal point; ".," accepts either one, but
// only one per text.
struct FloatCase {
    const char* Text;
    const char* Separators;
    std::optional<long double> Expected;
};

class StrToFloatTest : public ::testing::TestWithParam<FloatCase> {};

}  // namespace

TEST_P(StrToFloatTest, ReadsTheRealSyntax)
{
    const FloatCase c = GetParam();
    // Same sentinel role as in the integer test: a refused text must leave 777.
    long double value = 777;
    const bool read = StrToFloat(c.Text, c.Separators, value);
    ASSERT_EQ(read, c.Expected.has_value()) << '"' << c.Text << "\" with \"" << c.Separators << '"';
    // The expected literals are long doubles, wider than 64 bits on some
    // processors; the value read has a 64-bit significand everywhere.
    EXPECT_EQ(value, ExtendedReal::FromLongDouble(c.Expected.value_or(777)).ToLongDouble()) << '"' << c.Text << '"';
}

// Some accepted forms are less obvious: a lone separator reads 0, and an exponent with no digits
// ("1E", "1E+") reads as if absent. "1e5000" is refused as out of range, and "1e39" is kept
// because the result is a long double.
INSTANTIATE_TEST_SUITE_P(
    Texts, StrToFloatTest,
    ::testing::Values(
        // A full-stop locale.
        FloatCase{"0", ".", 0.0L}, FloatCase{"360", ".", 360.0L}, FloatCase{"-360", ".", -360.0L},
        FloatCase{"22.5", ".", 22.5L}, FloatCase{"22,5", ".", std::nullopt}, FloatCase{"1e2", ".", 100.0L},
        FloatCase{"  45  ", ".", 45.0L}, FloatCase{"abc", ".", std::nullopt}, FloatCase{"", ".", std::nullopt},
        FloatCase{"   ", ".", std::nullopt}, FloatCase{"-", ".", std::nullopt}, FloatCase{"+", ".", std::nullopt},
        FloatCase{"1..2", ".", std::nullopt}, FloatCase{"\t1", ".", std::nullopt}, FloatCase{"1 2", ".", std::nullopt},
        FloatCase{"33.3", ".", 33.3L}, FloatCase{"360.00001", ".", 360.00001L},
        FloatCase{"1e39", ".", 1e39L}, FloatCase{"1e5000", ".", std::nullopt},
        FloatCase{"+.5", ".", 0.5L}, FloatCase{"5.", ".", 5.0L}, FloatCase{".", ".", 0.0L},
        FloatCase{"1E", ".", 1.0L}, FloatCase{"1E+", ".", 1.0L}, FloatCase{"1E-2", ".", 0.01L},
        FloatCase{"E2", ".", std::nullopt}, FloatCase{"1e2.5", ".", std::nullopt},
        // A comma locale.
        FloatCase{"22,5", ",", 22.5L}, FloatCase{"22.5", ",", std::nullopt}, FloatCase{",", ",", 0.0L},
        FloatCase{"1E2", ",", 100.0L}, FloatCase{"-0,5", ",", -0.5L},
        // Either separator.
        FloatCase{"0.5", ".,", 0.5L}, FloatCase{"0,5", ".,", 0.5L}, FloatCase{"0.5,5", ".,", std::nullopt}));

TEST(StrToFloat, KeepsTheSignOfZero)
{
    long double value = 1;
    ASSERT_TRUE(StrToFloat("-0", ".", value));
    EXPECT_TRUE(std::signbit(value));
}

// If "0.1" were parsed as a double and then widened, the result would differ from the
// 64-bit-significand ratio 1/10. The two checks together show a single rounding from the text.
TEST(StrToFloat, RoundsOnceToExtendedPrecision)
{
    long double value = 0;
    ASSERT_TRUE(StrToFloat("0.1", ".", value));
    EXPECT_EQ(value, ExtendedReal::Ratio(1, 10).ToLongDouble());
    EXPECT_NE(value, static_cast<long double>(0.1));
}

namespace {

// Expected is the first failure in checking order, not every failure.
struct SizeCase {
    const char* Width;
    const char* Height;
    SizeCheck Expected;
};

class CheckSizeTextTest : public ::testing::TestWithParam<SizeCase> {};

}  // namespace

TEST_P(CheckSizeTextTest, ReportsTheFirstFailure)
{
    const SizeCase c = GetParam();
    // -7 marks outputs that CheckSizeText did not write.
    int32_t width = -7, height = -7;
    EXPECT_EQ(CheckSizeText(c.Width, c.Height, width, height), c.Expected) << c.Width << " x " << c.Height;
}

// "0" with "abc" gives NotInteger rather than WidthRange, so both texts are read before any range
// check. "0" with "0" gives WidthRange, so the width's range is checked before the height's. The
// accepted range is 1 to 2048 inclusive.
INSTANTIATE_TEST_SUITE_P(
    Sizes, CheckSizeTextTest,
    ::testing::Values(SizeCase{"256", "256", SizeCheck::Ok}, SizeCase{"2048", "1", SizeCheck::Ok},
                      SizeCase{"2049", "5", SizeCheck::WidthRange}, SizeCase{"0", "5", SizeCheck::WidthRange},
                      SizeCase{"-5", "5", SizeCheck::WidthRange},
                      SizeCase{"-2147483648", "5", SizeCheck::WidthRange},
                      SizeCase{"abc", "0", SizeCheck::NotInteger}, SizeCase{"0", "abc", SizeCheck::NotInteger},
                      SizeCase{"0", "0", SizeCheck::WidthRange}, SizeCase{"100", "5000", SizeCheck::HeightRange},
                      SizeCase{"", "5", SizeCheck::NotInteger}));

// The width is written as soon as it converts, even if the height then fails. A width that fails
// stops the height from being read at all.
TEST(CheckSizeText, StoresTheWidthWhenOnlyTheHeightFails)
{
    int32_t width = 0, height = 42;
    EXPECT_EQ(CheckSizeText("100", "abc", width, height), SizeCheck::NotInteger);
    EXPECT_EQ(width, 100);
    EXPECT_EQ(height, 42);
    width = 7;
    EXPECT_EQ(CheckSizeText("abc", "100", width, height), SizeCheck::NotInteger);
    EXPECT_EQ(width, 7);
    EXPECT_EQ(height, 42) << "the height is not converted after the width failed";
}

TEST(CheckSizeText, MessagesAndIcons)
{
    EXPECT_STREQ(SizeCheckMessage(SizeCheck::NotInteger), "Значение ширины и высоты должно быть целым числом");
    EXPECT_STREQ(SizeCheckMessage(SizeCheck::WidthRange), "Значение ширины должно быть в пределах от 1 до 2048");
    EXPECT_STREQ(SizeCheckMessage(SizeCheck::HeightRange), "Значение высоты должно быть в пределах от 1 до 2048");
    // Only the two range failures are reported as warnings; a text that is not an integer is not.
    EXPECT_FALSE(SizeCheckIsWarning(SizeCheck::NotInteger));
    EXPECT_TRUE(SizeCheckIsWarning(SizeCheck::WidthRange));
    EXPECT_TRUE(SizeCheckIsWarning(SizeCheck::HeightRange));
}
