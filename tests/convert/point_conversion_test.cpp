// Millimetres to points: exact results across the range, the trap beyond it.
#include "convert/point_conversion.h"

#include <gtest/gtest.h>

#include <array>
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
    for (int32_t mm = -2000; mm <= 2000; ++mm)
        ASSERT_EQ(MillimetresToPoints(mm), NearestPoints(mm)) << mm;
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

// The ten bytes of the x87 extended value nearest to numerator /
// denominator (positive, each below 2^62), worked out in integer
// arithmetic: the quotient is scaled into [1, 2), its 64 significand bits
// (the leading one explicit, as the format keeps it) come from long
// division, and the rest rounds the last one. Below 2^62 a quotient either
// ends within 64 bits or never ends, so the rest is never exactly half an
// ulp, and never close enough to one to carry into the next power of two.
std::array<uint8_t, 10> NearestExtended(uint64_t numerator, uint64_t denominator) {
    int32_t exponent = 0;
    while (numerator >= 2 * denominator) {
        denominator *= 2;
        ++exponent;
    }
    while (numerator < denominator) {
        numerator *= 2;
        --exponent;
    }
    uint64_t significand = 0;
    for (int bit = 0; bit < 64; ++bit) {
        significand <<= 1;
        if (numerator >= denominator) {
            numerator -= denominator;
            significand |= 1;
        }
        numerator *= 2;
    }
    if (numerator > denominator) ++significand;  // the rest is over half an ulp
    std::array<uint8_t, 10> bytes{};
    for (int i = 0; i < 8; ++i) bytes[i] = static_cast<uint8_t>(significand >> (8 * i));
    const uint32_t biased = static_cast<uint32_t>(exponent + 16383);  // sign 0
    bytes[8] = static_cast<uint8_t>(biased);
    bytes[9] = static_cast<uint8_t>(biased >> 8);
    return bytes;
}

std::array<uint8_t, 10> BytesOf(const Extended80& value) {
    std::array<uint8_t, 10> bytes;
    std::memcpy(bytes.data(), value.bytes, 10);
    return bytes;
}

// Values whose bytes are known: exact ones (1, 0.75, 1 + 2^-61, 2 - 2^-61),
// and 1/3 and 5/3, whose bits repeat: 1/3 rounds up, 5/3 down.
TEST(NearestExtended, GivesTheBytesOfKnownValues) {
    const uint64_t two61 = uint64_t{1} << 61;
    const struct {
        uint64_t numerator, denominator;
        std::array<uint8_t, 10> bytes;
    } rows[] = {
        {1, 1, {0, 0, 0, 0, 0, 0, 0, 0x80, 0xFF, 0x3F}},
        {3, 4, {0, 0, 0, 0, 0, 0, 0, 0xC0, 0xFE, 0x3F}},
        {two61 + 1, two61, {0x04, 0, 0, 0, 0, 0, 0, 0x80, 0xFF, 0x3F}},
        {2 * two61 - 1, two61, {0xFC, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x3F}},
        {1, 3, {0xAB, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA, 0xFD, 0x3F}},
        {5, 3, {0x55, 0x55, 0x55, 0x55, 0x55, 0x55, 0x55, 0xD5, 0xFF, 0x3F}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(std::to_string(row.numerator) + " / " + std::to_string(row.denominator));
        EXPECT_EQ(NearestExtended(row.numerator, row.denominator), row.bytes);
    }
}

// 25.4 = 127 / 5 has no 80-bit value; the divisor is the nearest. 72 is exact.
TEST_F(PointConversion, ConstantsAreTheTenBytesOfTheirValues) {
    EXPECT_EQ(BytesOf(MillimetresPerInch), NearestExtended(127, 5));
    EXPECT_EQ(BytesOf(PointsPerInch), NearestExtended(72, 1));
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
