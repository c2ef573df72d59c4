// Millimetres to points: exact results across the range, the trap beyond it.
#include "convert/point_conversion.h"

#include <gtest/gtest.h>

#include <cstring>

#include "conversion_under_filter.h"
#include "runtime/fpu_control.h"

namespace {

// The tool runs under its own control word; the test framework does not.
class PointConversion : public ::testing::Test {
protected:
    void SetUp() override { ResetFpu(); }
    void TearDown() override {
        const uint16_t frameworkDefault = 0x037F;
        asm volatile("fninit\n\tfldcw %0" : : "m"(frameworkDefault));
    }
};

// The integer nearest to mm * 360 / 127, in exact integer arithmetic.
int64_t NearestPoints(int64_t mm) {
    const int64_t twice = 2 * 360 * mm + 127;  // floor((720 mm + 127) / 254)
    const int64_t q = twice / 254;
    return (twice % 254 != 0 && twice < 0) ? q - 1 : q;
}

TEST_F(PointConversion, TableOfSizes) {
    struct Case {
        int32_t mm;
        int32_t points;
    } cases[] = {
        {0, 0},         {1, 3},         {2, 6},       {3, 9},         {4, 11},
        {10, 28},       {100, 283},     {105, 298},   {124, 351},     {148, 420},
        {210, 595},     {297, 842},     {420, 1191},  {594, 1684},    {841, 2384},
        {1189, 3370},   {-1, -3},       {-210, -595}, {-297, -842},   {757584508, 2147483645},
        {-757584509, INT32_MIN},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mm);
        EXPECT_EQ(MillimetresToPoints(c.mm), c.points);
    }
}

TEST_F(PointConversion, MatchesTheExactRatioAcrossTheRange) {
    for (int64_t mm = -757584509; mm <= 757584508; mm += 7919 * 13) {
        ASSERT_EQ(MillimetresToPoints(static_cast<int32_t>(mm)), NearestPoints(mm)) << mm;
    }
    for (int32_t mm = -2000; mm <= 2000; ++mm) ASSERT_EQ(MillimetresToPoints(mm), NearestPoints(mm)) << mm;
}

// The x87 reads its reserved bit 6 back as it likes, so the word is compared
// with what was in force before, not with the constant.
TEST_F(PointConversion, LeavesTheControlWordAsItFoundIt) {
    const uint16_t before = ReadControlWord();
    EXPECT_EQ(before & ~0x40u, DefaultControlWord & ~0x40u);
    MillimetresToPoints(210);
    EXPECT_EQ(ReadControlWord(), before);
}

TEST_F(PointConversion, ConstantsAreTheTenBytesOfTheirValues) {
    long double perInch;
    long double pointsPerInch;
    std::memcpy(&perInch, MillimetresPerInch.bytes, 10);
    std::memcpy(&pointsPerInch, PointsPerInch.bytes, 10);
    EXPECT_EQ(pointsPerInch, 72.0L);
    EXPECT_LT(perInch, 25.4000001L);
    EXPECT_GT(perInch, 25.3999999L);
}

// Beyond 32 bits the x87 traps and the fault filter raises run-time error 207.
TEST(PointConversionDeathTest, OutOfRangeResultsTrap) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    for (int32_t mm : {757584509, -757584510, 2147483647, INT32_MIN}) {
        SCOPED_TRACE(mm);
        EXPECT_EXIT(ConvertUnderTheFaultFilter(mm), ::testing::ExitedWithCode(207), "");
    }
}

}  // namespace
