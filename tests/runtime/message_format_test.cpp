// The message formatter's directives on made-up formats and arguments.
#include "runtime/message_format.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "runtime/memory_manager.h"

namespace {

// Runs formats through NewFormattedFailure and compares the message stored in the resulting
// failure with the expected text. Tests write arguments with T and N, and Formatted packs these
// into the runtime's own argument form before the call. The failures take their memory from the
// memory manager, so the fixture initialises it before each test.
struct Argument {
    bool isText;
    std::string text;
    int32_t number;
};
Argument T(const std::string& text) { return {true, text, 0}; }
Argument N(int32_t number) { return {false, "", number}; }

std::string Formatted(const char* format, const std::vector<Argument>& arguments) {
    std::vector<FormatArgument> packed;
    for (const Argument& a : arguments)
        packed.push_back(a.isText
                             ? TextArgument(a.text.data(), static_cast<uint32_t>(a.text.size()))
                             : NumberArgument(a.number));
    const Failure* failure = NewFormattedFailure(FailureKinds::InOutError, format, packed.data(),
                                                 static_cast<uint32_t>(packed.size()));
    EXPECT_EQ(failure->kind, &FailureKinds::InOutError);
    return std::string(failure->message, failure->messageLength);
}

class MessageFormat : public ::testing::Test {
  protected:
    void SetUp() override { InitialiseMemoryManager(); }
};

TEST_F(MessageFormat, Directives) {
    const std::string longText(3000, 'q');
    const struct {
        std::string format;
        std::vector<Argument> arguments;
        std::string message;
    } rows[] = {
        // The failure messages' own forms and their neighbours.
        {"Unknown Run-Time error : %3.3d", {N(7)}, "Unknown Run-Time error : 007"},
        {"Unknown Run-Time error : %3.3d", {N(150)}, "Unknown Run-Time error : 150"},
        {"Unknown Run-Time error : %3.3d", {N(1920)}, "Unknown Run-Time error : 1920"},
        {"%3.3d", {N(0)}, "000"},
        {"%3.3d", {N(-5)}, "-005"},
        {"%3.2d", {N(5)}, " 05"},
        {"%2.3d", {N(5)}, "005"},
        {"%4.3d", {N(5)}, " 005"},
        {"%s", {T("Disk Full")}, "Disk Full"},
        {"\"%s\" is not a valid integer value", {T("21x")}, "\"21x\" is not a valid integer value"},
        // Width and precision of one and of several digits, every digit.
        {"%d", {N(0)}, "0"},
        {"%d", {N(-2147483647 - 1)}, "-2147483648"},
        {"%d", {N(2147483647)}, "2147483647"},
        {"%1d", {N(42)}, "42"},
        {"%5d", {N(42)}, "   42"},
        {"%5d", {N(-42)}, "  -42"},
        {"%12d", {N(-42)}, "         -42"},
        {"%.0d", {N(0)}, ""},
        {"%.0d", {N(3)}, "3"},
        {"%.d", {N(8)}, "8"},
        {"%.5d", {N(-42)}, "-00042"},
        {"%.10d", {N(1)}, "0000000001"},
        {"%6.4d", {N(-42)}, " -0042"},
        {"%0d", {N(9)}, "9"},
        // %s with and without width; a text is neither cut nor scanned again.
        {"%s", {T("")}, ""},
        {"%4s", {T("ab")}, "  ab"},
        {"%2s", {T("abcd")}, "abcd"},
        {"%10s|", {T("x")}, "         x|"},
        {"%.1s", {T("abc")}, "abc"},
        {"%s", {T("%d %s %%")}, "%d %s %%"},
        // Several directives take the arguments in order.
        {"%s: %d/%3d", {T("n"), N(1), N(2)}, "n: 1/  2"},
        // What is no directive stands for itself.
        {"100%%", {}, "100%"},
        {"%%d", {N(1)}, "%d"},
        {"%x", {N(1)}, "%x"},
        {"%5", {}, "%5"},
        {"%d", {}, "%d"},
        {"%s and %s", {T("one")}, "one and %s"},
        {"end %", {}, "end %"},
        {"", {}, ""},
        // A message has no length limit.
        {"[%s]", {T(longText)}, "[" + longText + "]"},
        {"%300d", {N(1)}, std::string(299, ' ') + "1"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.format.substr(0, 20));
        EXPECT_EQ(Formatted(row.format.c_str(), row.arguments), row.message);
    }
}

TEST_F(MessageFormat, EveryDigitCountsInWidthAndPrecision) {
    for (int digit = 0; digit <= 9; ++digit) {
        SCOPED_TRACE(digit);
        const std::string width = "%" + std::to_string(digit) + "d";
        const std::string precision = "%." + std::to_string(digit) + "d";
        const std::string both = "%1" + std::to_string(digit) + ".1" + std::to_string(digit) + "d";
        const std::string text = "%1" + std::to_string(digit) + "s";
        EXPECT_EQ(Formatted(width.c_str(), {N(7)}),
                  std::string(digit > 1 ? digit - 1 : 0, ' ') + "7");
        EXPECT_EQ(Formatted(precision.c_str(), {N(7)}),
                  std::string(digit > 1 ? digit - 1 : 0, '0') + "7");
        EXPECT_EQ(Formatted(both.c_str(), {N(7)}), std::string(9 + digit, '0') + "7");
        EXPECT_EQ(Formatted(text.c_str(), {T("t")}), std::string(9 + digit, ' ') + "t");
        EXPECT_EQ(Formatted("%d", {N(digit * 111111111)}), std::to_string(digit * 111111111));
    }
}

}  // namespace
