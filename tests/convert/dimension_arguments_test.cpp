// The suffix rule and the integer syntax of dimension texts.
#include "convert/dimension_arguments.h"

#include <gtest/gtest.h>

#include <csetjmp>
#include <set>
#include <string>

#include "case_file.h"
#include "runtime/failure.h"
#include "runtime/failure_kind.h"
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

// What an invalid text raised, caught where the report would be written.
struct Raised {
    const Failure* failure = nullptr;
    uint32_t origin = 0;
    const CallFrame* frame = nullptr;
};
Raised Caught;
jmp_buf AfterRaise;

[[noreturn]] void CatchFailure(const Failure* failure, uint32_t origin, const CallFrame* frame) {
    Caught = {failure, origin, frame};
    longjmp(AfterRaise, 1);
}

// Two callers, as the driver reads the width and the height from two places.
__attribute__((noinline)) void ReadWidth(const ShortText& text) { TextToInteger(text); }
__attribute__((noinline)) void ReadHeight(const ShortText& text) { TextToInteger(text); }

// The failure quotes the text whole and unchanged: the empty one, blanks,
// a quote, directives, 250 characters. Every text raises it from one and the
// same point of TextToInteger, whoever called it, with no frame.
TEST(TextToInteger, AnInvalidTextRaisesAConversionFailureQuotingIt) {
    InitialiseMemoryManager();
    UnhandledFailureHook = CatchFailure;
    std::set<uint32_t> origins;
    bool asWidth = true;
    for (const std::string& text :
         {std::string("21x"), std::string(""), std::string(" 12 "), std::string("1\"2"),
          std::string("%s%d"), std::string(249, '7') + "x"}) {
        SCOPED_TRACE("text [" + text + "]");
        Caught = {};
        asWidth = !asWidth;
        if (setjmp(AfterRaise) == 0) {
            (asWidth ? ReadWidth : ReadHeight)(Text(text));
            ADD_FAILURE() << "no failure raised";
            continue;
        }
        ASSERT_NE(Caught.failure, nullptr);
        EXPECT_EQ(Caught.failure->kind, &FailureKinds::ConvertError);
        EXPECT_EQ(std::string(Caught.failure->message, Caught.failure->messageLength),
                  "\"" + text + "\" is an invalid integer");
        EXPECT_EQ(Caught.frame, nullptr);
        EXPECT_GT(Caught.origin, reinterpret_cast<uint32_t>(&TextToInteger));
        origins.insert(Caught.origin);
    }
    UnhandledFailureHook = nullptr;
    EXPECT_EQ(origins.size(), 1u);
}

}  // namespace
