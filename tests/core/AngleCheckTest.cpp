#include "core/AngleCheck.h"

#include <gtest/gtest.h>


namespace {

constexpr float Untouched = 12.5f;

struct AngleCase {
    const char* Text;
    const char* Separators;
    AngleCheck Expected;
    float Angle;   // what angle holds afterwards
};

class CheckAngleTextTest : public ::testing::TestWithParam<AngleCase> {};

}  // namespace

TEST_P(CheckAngleTextTest, ReadsRoundsAndChecks)
{
    const AngleCase c = GetParam();
    float angle = Untouched;
    EXPECT_EQ(CheckAngleText(c.Text, c.Separators, angle), c.Expected) << '"' << c.Text << '"';
    EXPECT_EQ(angle, c.Angle) << '"' << c.Text << '"';
}

INSTANTIATE_TEST_SUITE_P(
    Texts, CheckAngleTextTest,
    ::testing::Values(
        AngleCase{"0", ",", AngleCheck::Ok, 0}, AngleCase{"360", ",", AngleCheck::Ok, 360},
        AngleCase{"-360", ",", AngleCheck::Ok, -360},
        // Rounds to 360 in single precision, so it passes as exactly 360.
        AngleCase{"360,00001", ",", AngleCheck::Ok, 360},
        AngleCase{"-360,00001", ",", AngleCheck::Ok, -360},
        // Rounds to 360.00009155, which is rejected but kept.
        AngleCase{"360,0001", ",", AngleCheck::Range, 360.00009155273438f},
        AngleCase{"-400", ",", AngleCheck::Range, -400},
        AngleCase{"33,3", ",", AngleCheck::Ok, 33.299999237060546875f}, AngleCase{"1e2", ",", AngleCheck::Ok, 100},
        AngleCase{"  45  ", ",", AngleCheck::Ok, 45}, AngleCase{"22,5", ",", AngleCheck::Ok, 22.5f},
        AngleCase{"22.5", ",", AngleCheck::NotReal, Untouched}, AngleCase{"22.5", ".", AngleCheck::Ok, 22.5f},
        AngleCase{"22,5", ".", AngleCheck::NotReal, Untouched}, AngleCase{"abc", ",", AngleCheck::NotReal, Untouched},
        AngleCase{"", ",", AngleCheck::NotReal, Untouched},
        // Valid reals beyond single precision: refused by range, nothing
        // converted.
        AngleCase{"1e39", ",", AngleCheck::Range, Untouched}, AngleCase{"-1e39", ",", AngleCheck::Range, Untouched},
        AngleCase{"3,5e38", ",", AngleCheck::Range, Untouched},
        // Beyond the extended range: not a real number at all.
        AngleCase{"1e5000", ",", AngleCheck::NotReal, Untouched},
        // Tiny values become zero.
        AngleCase{"1e-50", ",", AngleCheck::Ok, 0}));

TEST(CheckAngleText, Messages)
{
    EXPECT_STREQ(AngleCheckMessage(AngleCheck::NotReal), "Значение угла поворота должно быть вещественным числом");
    EXPECT_STREQ(AngleCheckMessage(AngleCheck::Range), "Значение угла поворота должно быть в пределах от -360 до +360");
}
