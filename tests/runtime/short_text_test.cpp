// Short texts made from counted bytes: the count is taken between 0 and 255.
#include "runtime/short_text.h"

#include <gtest/gtest.h>

#include <string>

#include "short_text_bytes.h"

namespace {

TEST(ShortTextOf, TakesTheCountCutToTheCapacityAndNothingForANegativeOne) {
    const std::string bytes(300, 'x');
    const struct {
        int32_t count;
        std::string text;
    } rows[] = {
        {-2147483647 - 1, ""},
        {-1, ""},
        {0, ""},
        {1, "x"},
        {254, std::string(254, 'x')},
        {255, std::string(255, 'x')},
        {256, std::string(255, 'x')},
        {2147483647, std::string(255, 'x')},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.count);
        EXPECT_EQ(Bytes(ShortTextOf(bytes.data(), row.count)), row.text);
    }
}

TEST(ShortTextOf, AnEmptyTextNeedsNoBytes) {
    EXPECT_EQ(ShortTextOf(nullptr, 0).length, 0);
    EXPECT_EQ(ShortTextOf(nullptr, -1).length, 0);
}

// 255 characters, the most a literal may have: one more does not build.
#define TEN "0123456789"
#define LONGEST                                                                                 \
    TEN TEN TEN TEN TEN TEN TEN TEN TEN TEN TEN TEN TEN TEN TEN TEN TEN TEN TEN TEN TEN TEN TEN \
        TEN TEN "01234"

TEST(MakeShortText, HoldsTheLiteralWithoutItsTerminator) {
    EXPECT_EQ(Bytes(MakeShortText("")), "");
    EXPECT_EQ(Bytes(MakeShortText("c:\\dokwan\\konv.bat")), "c:\\dokwan\\konv.bat");
    EXPECT_EQ(Bytes(MakeShortText(LONGEST)), LONGEST);
    EXPECT_EQ(MakeShortText(LONGEST).length, 255);
}

// Positions count from 1 and the last one still has its character; a count
// reaching past the end is cut there. An index below 1 is taken as 1 and a
// count below 0 as 0.
TEST(Substring, KeepsTheLastPositionAndCutsAtTheEnd) {
    const ShortText text = MakeShortText("abcdef");
    const struct {
        int32_t index, count;
        const char* bytes;
    } rows[] = {
        {6, 1, "f"},         {6, 5, "f"},      {5, 2, "ef"}, {7, 1, ""},
        {2147483647, 1, ""}, {1, 6, "abcdef"}, {1, 0, ""},   {0, 2, "ab"},
        {-5, 3, "abc"},      {3, 100, "cdef"}, {2, -1, ""},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(testing::Message() << row.index << "," << row.count);
        EXPECT_EQ(Bytes(Substring(text, row.index, row.count)), row.bytes);
    }
    EXPECT_EQ(Bytes(Substring(ShortTextOf(std::string(255, 'y').data(), 255), 255, 9)), "y");
}

}  // namespace
