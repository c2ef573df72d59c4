// The suffix rule and the integer syntax of dimension texts.
#include "convert/dimension_arguments.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "app/process_entry.h"
#include "case_file.h"
#include "report_to_standard_error.h"
#include "runtime/failure.h"
#include "runtime/failure_kind.h"
#include "runtime/failure_report.h"
#include "runtime/memory_manager.h"
#include "short_text_bytes.h"

namespace {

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
        {"", 1},     {"  ", 3},  {"-", 2},           {"$", 2},
        {"12x4", 3}, {"42 ", 3}, {"2147483648", 10}, {"%2", 2},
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

// The failure's origin must be the point that TextToInteger names: a code
// label of its own, the address that the instruction just before it loads
// (mov $label, %reg: B8 to BF, then the four bytes of the address), close
// behind the function's start. Then the report goes on as in a run.
[[noreturn]] void ReportFromTextToInteger(const Failure* failure, uint32_t origin,
                                          const CallFrame* frame) {
    const uint32_t start = reinterpret_cast<uint32_t>(&TextToInteger);
    const auto* code = reinterpret_cast<const uint8_t*>(origin);
    uint32_t loaded;
    std::memcpy(&loaded, code - 4, 4);
    if (origin <= start + 5 || origin >= start + 0x400 || (code[-5] & 0xF8) != 0xB8 ||
        loaded != origin) {
        std::fprintf(stderr, "origin %08X is no label of TextToInteger at %08X\n", origin, start);
        _exit(1);
    }
    if (failure->kind != &FailureKinds::ConvertError) {
        std::fprintf(stderr, "not a conversion failure\n");
        _exit(1);
    }
    ReportUnhandledFailure(failure, origin, frame);
}

[[noreturn]] void ReadInvalidText(const std::string& text) {
    InitialiseMemoryManager();
    EndRunsWithReportsOnStandardError();
    InitialiseFailureServices();
    UnhandledFailureHook = ReportFromTextToInteger;
    TextToInteger(Text(text));
    _exit(0);
}

// The report quotes the text whole, unchanged: the empty one, blanks,
// directives, 250 characters.
TEST(TextToIntegerDeathTest, AnInvalidTextRaisesAConversionFailureQuotingIt) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    for (const std::string& text : {std::string("21x"), std::string(""), std::string(" 12 "),
                                    std::string("%s%d"), std::string(249, '7') + "x"}) {
        SCOPED_TRACE("text [" + text + "]");
        EXPECT_EXIT(ReadInvalidText(text), ::testing::ExitedWithCode(217),
                    "^An unhandled exception occurred at 0x[0-9A-F]{8} :\r\n\"" + text +
                        "\" is an invalid integer\r\n  0x[0-9A-F]{8}\r\n\r\n$");
    }
}

}  // namespace
