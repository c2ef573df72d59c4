// The suffix rule and the integer syntax of dimension texts.
#include "convert/dimension_arguments.h"

#include <gtest/gtest.h>

#include <string>

namespace {

ShortText Text(const std::string& bytes) { return ShortTextOf(bytes.data(), static_cast<int32_t>(bytes.size())); }
std::string Bytes(const ShortText& text) { return std::string(text.chars, text.length); }

TEST(StripSuffix, DropsTheLastFiveCharactersWhateverTheyAre) {
    const std::string long300(300, 'x');
    struct Case {
        std::string argument;
        std::string expected;
    } cases[] = {
        {"", ""},
        {"1", ""},
        {"1234", ""},
        {"12345", ""},
        {"123456", "1"},
        {"210.0000", "210"},
        {"210  \" x", "210"},
        {std::string(255, '7'), std::string(250, '7')},
        {long300, std::string(250, 'x')},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("argument of length " + std::to_string(c.argument.size()));
        EXPECT_EQ(Bytes(StripSuffix(Text(c.argument))), c.expected);
    }
}

TEST(Substring, ClampsIndexAndCount) {
    const ShortText text = Text("abcdef");
    EXPECT_EQ(Bytes(Substring(text, 0, 2)), "ab");
    EXPECT_EQ(Bytes(Substring(text, -5, 3)), "abc");
    EXPECT_EQ(Bytes(Substring(text, 3, 100)), "cdef");
    EXPECT_EQ(Bytes(Substring(text, 7, 1)), "");
    EXPECT_EQ(Bytes(Substring(text, 2, -1)), "");
}

TEST(ScanInteger, AcceptsExactlyTheDocumentedSyntax) {
    struct Case {
        std::string text;
        bool ok;
        int32_t value;
    } cases[] = {
        {"210", true, 210},
        {"+297", true, 297},
        {"-15", true, -15},
        {"007", true, 7},
        {"-0", true, 0},
        {"  42", true, 42},
        {"\t-5", true, -5},
        {" \t \t7", true, 7},
        {"42 ", false, 0},
        {"4 2", false, 0},
        {"", false, 0},
        {"   ", false, 0},
        {"-", false, 0},
        {"+-5", false, 0},
        {"- 5", false, 0},
        {"\n5", false, 0},
        {"21.5", false, 0},
        {"1e3", false, 0},
        {"1A", false, 0},
        {"$1A", true, 26},
        {"$1a", true, 26},
        {"$aBcD", true, 0xABCD},
        {"-$10", true, -16},
        {"$", false, 0},
        {"-$", false, 0},
        {"$-10", false, 0},
        {"0x1A", false, 0},
        {"&17", false, 0},
        {"1Ah", false, 0},
        {"%1010", true, 10},
        {"-%1", true, -1},
        {"%102", false, 0},
        {"%", false, 0},
        {"2147483647", true, 2147483647},
        {"2147483648", false, 0},
        {"+2147483648", false, 0},
        {"-2147483648", true, INT32_MIN},
        {"-2147483649", false, 0},
        {"99999999999", false, 0},
        {"00000000000000000000000000000000012", true, 12},
        {"$7FFFFFFF", true, 2147483647},
        {"$80000000", true, INT32_MIN},
        {"$FFFFFFFF", true, -1},
        {"-$FFFFFFFF", true, 1},
        {"-$80000000", true, INT32_MIN},
        {"$0000000FFFFFFFF", true, -1},
        {"$100000000", false, 0},
        {"%" + std::string(32, '1'), true, -1},
        {"%" + std::string(33, '1'), false, 0},
        {"%000" + std::string(32, '1'), true, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("text [" + c.text + "]");
        const ScanResult result = ScanInteger(Text(c.text));
        EXPECT_EQ(result.stopPosition == 0, c.ok);
        EXPECT_EQ(result.value, c.value);
    }
}

TEST(ScanInteger, StopPositionNamesTheFailingCharacter) {
    struct Case {
        std::string text;
        int32_t stop;
    } cases[] = {
        {"", 1}, {"  ", 3}, {"-", 2}, {"$", 2}, {"12x4", 3}, {"42 ", 3}, {"2147483648", 10}, {"%2", 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("text [" + c.text + "]");
        EXPECT_EQ(ScanInteger(Text(c.text)).stopPosition, c.stop);
    }
}

TEST(TextToInteger, ReturnsTheValueOfAValidText) {
    EXPECT_EQ(TextToInteger(Text("210")), 210);
    EXPECT_EQ(TextToInteger(Text("-$10")), -16);
}

}  // namespace
