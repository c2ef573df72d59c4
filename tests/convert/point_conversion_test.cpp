// Millimetres to points: exact results across the range, the trap beyond it.
#include "convert/point_conversion.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "case_file.h"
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

// The table of sizes that the black-box suite runs through the tool too;
// its "fails" rows are the trap test's.
std::vector<CaseRow> ConvertingRows() {
    std::vector<CaseRow> rows;
    for (const CaseRow& row : ReadCaseFile("point_conversion_cases.txt"))
        if (row.fields.size() >= 2 && row.fields[1] != "fails") rows.push_back(row);
    return rows;
}

std::vector<int32_t> FailingMillimetres() {
    std::vector<int32_t> millimetres;
    for (const CaseRow& row : ReadCaseFile("point_conversion_cases.txt"))
        if (row.fields.size() >= 2 && row.fields[1] == "fails")
            millimetres.push_back(static_cast<int32_t>(CaseNumber(row, 0)));
    return millimetres;
}

TEST_F(PointConversion, TableOfSizes) {
    const std::vector<CaseRow> rows = ConvertingRows();
    ASSERT_FALSE(rows.empty());
    for (const CaseRow& row : rows) {
        const long long mm = CaseNumber(row, 0);
        SCOPED_TRACE("line " + std::to_string(row.line) + ": " + std::to_string(mm) + " mm");
        EXPECT_EQ(MillimetresToPoints(static_cast<int32_t>(mm)), CaseNumber(row, 1));
        EXPECT_EQ(NearestPoints(mm), CaseNumber(row, 1));
    }
}

TEST_F(PointConversion, MatchesTheExactRatioAcrossTheRange) {
    for (int64_t mm = -757584509; mm <= 757584508; mm += 7919 * 13) {
        ASSERT_EQ(MillimetresToPoints(static_cast<int32_t>(mm)), NearestPoints(mm)) << mm;
    }
    for (int32_t mm = -2000; mm <= 2000; ++mm) ASSERT_EQ(MillimetresToPoints(mm), NearestPoints(mm)) << mm;
}

uint16_t ReadControlWord() {
    uint16_t controlWord;
    asm volatile("fnstcw %0" : "=m"(controlWord));
    return controlWord;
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
    const std::vector<int32_t> failing = FailingMillimetres();
    ASSERT_FALSE(failing.empty());
    for (int32_t mm : failing) {
        SCOPED_TRACE(mm);
        EXPECT_EXIT(ConvertUnderTheFaultFilter(mm), ::testing::ExitedWithCode(207), "");
    }
}

}  // namespace
