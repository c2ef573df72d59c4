// The suffix rule and the integer syntax of dimension texts.
#include "convert/dimension_arguments.h"

#include <gtest/gtest.h>

#include <string>

#include "case_file.h"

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

// The table of texts that the black-box suite runs through the tool too.
TEST(ScanInteger, ReadsTheTableOfTexts) {
    for (const CaseRow& row : ReadCaseFile("dimension_text_cases.txt")) {
        ASSERT_GE(row.fields.size(), 2u) << "line " << row.line;
        const std::string& text = row.fields[0];
        SCOPED_TRACE("line " + std::to_string(row.line) + ", text [" + text + "]");
        const bool valid = row.fields[1] != "invalid";
        const ScanResult result = ScanInteger(Text(text));
        EXPECT_EQ(result.stopPosition == 0, valid);
        EXPECT_EQ(result.value, valid ? CaseNumber(row, 1) : 0);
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
    // Nothing past the length is read: a text cut from a longer one still
    // holds the rest of it behind its end.
    for (const char* behind : {"$1", "%1", "1"}) {
        ShortText sign = Text(std::string("-") + behind);
        sign.length = 1;
        EXPECT_EQ(ScanInteger(sign).stopPosition, 2) << behind;
    }
}

TEST(TextToInteger, ReturnsTheValueOfAValidText) {
    EXPECT_EQ(TextToInteger(Text("210")), 210);
    EXPECT_EQ(TextToInteger(Text("-$10")), -16);
}

}  // namespace
