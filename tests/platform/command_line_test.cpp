// GetCommandLineA: joining argv with the usual Windows quoting, and the
// command-line hook.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "platform/kernel32.h"
#include "platform/posix/command_line.h"
#include "test_hooks.h"

namespace {

struct JoinCase {
    std::vector<std::string> arguments;
    std::string line;
};

std::string Join(const std::vector<std::string>& arguments) {
    std::vector<const char*> pointers;
    for (const std::string& argument : arguments) pointers.push_back(argument.c_str());
    char* joined = platform::JoinCommandLine(static_cast<int>(pointers.size()), pointers.data());
    std::string result = joined;
    std::free(joined);
    return result;
}

TEST(JoinCommandLine, QuotesOnlyWhereNeededAndEscapesQuotes) {
    const JoinCase cases[] = {
        {{"a"}, "a"},
        {{"a b"}, R"("a b")"},
        {{""}, R"("")"},
        {{"a", "", "b"}, R"(a "" b)"},
        {{"a\tb"}, "\"a\tb\""},
        {{"a\nb"}, "a\nb"},  // only blank and tab make quotes
        {{R"(a"b)"}, R"(a\"b)"},
        {{R"(")"}, R"(\")"},
        {{R"(a\b)"}, R"(a\b)"},
        {{R"(ab\)"}, R"(ab\)"},  // unquoted: a final backslash stays single
        {{R"(a\"b)"}, R"(a\\\"b)"},
        {{R"(a b\)"}, R"("a b\\")"},  // doubled before the closing quote
        {{R"(a\\ b\\)"}, R"("a\\ b\\\\")"},
        {{R"("a b")"}, R"("\"a b\"")"},
        {{R"(c:\x y\prog.exe)", "210mm12345", R"(\\")"}, R"("c:\x y\prog.exe" 210mm12345 \\\\\")"},
        {{}, ""},
    };
    for (const JoinCase& c : cases) EXPECT_EQ(Join(c.arguments), c.line);
}

TEST(JoinCommandLine, HandlesAHundredThousandArgumentsAndAMegabyte) {
    std::vector<std::string> many(100000, "x y");
    std::string expected;
    for (std::size_t i = 0; i < many.size(); ++i) expected += (i ? " " : "") + std::string("\"x y\"");
    EXPECT_EQ(Join(many), expected);

    std::string big(1 << 20, 'b');
    big[10] = '"';
    EXPECT_EQ(Join({"p", big}), "p " + big.substr(0, 10) + "\\\"" + big.substr(11));
}

// The arguments laid end to end in one writable area, as exec leaves them.
struct LaidOut {
    std::string area;
    std::vector<char*> pointers;
    explicit LaidOut(const std::vector<std::string>& arguments) {
        for (const std::string& argument : arguments) area += argument + '\0';
        std::size_t at = 0;
        for (const std::string& argument : arguments) {
            pointers.push_back(&area[at]);
            at += argument.size() + 1;
        }
    }
};

TEST(JoinInPlace, GivesTheJoinedLineWhereNoArgumentNeedsQuotesAndLeavesTheRestAlone) {
    const struct {
        std::vector<std::string> arguments;
        bool inPlace;
    } rows[] = {
        {{"/usr/bin/mkkonv", "210.0000", "297.0000"}, true},
        {{"mkkonv"}, true},
        {{"p", R"(a\)", "x\ny\1\377"}, true},  // backslashes and other control bytes stand as they are
        {{"p", "a b"}, false},
        {{"p", "a\tb"}, false},
        {{"p", R"(a"b)"}, false},
        {{"p", "", "b"}, false},
        {{"/my tools/p", "a"}, false},
    };
    for (const auto& row : rows) {
        LaidOut laid(row.arguments);
        const std::string before = laid.area;
        const std::string joined = Join(row.arguments);
        char* line = platform::JoinInPlace(static_cast<int>(laid.pointers.size()), laid.pointers.data());
        if (row.inPlace) {
            ASSERT_EQ(line, laid.pointers[0]) << joined;
            EXPECT_EQ(std::string(line), joined);
        } else {
            EXPECT_EQ(line, nullptr) << joined;
            EXPECT_EQ(laid.area, before) << joined;
        }
    }
}

TEST(JoinInPlace, NeedsEachArgumentRightBehindTheOneBefore) {
    LaidOut laid({"p", "a", "b"});
    std::string elsewhere = "a";
    laid.pointers[1] = &elsewhere[0];
    EXPECT_EQ(platform::JoinInPlace(3, laid.pointers.data()), nullptr);
    EXPECT_EQ(laid.area, std::string("p\0a\0b\0", 6));
}

class CommandLineTest : public ::testing::Test {
protected:
    void TearDown() override {
        unsetenv("MKKONV_TEST_COMMAND_LINE");
        PlatformSetCommandLine(nullptr);
    }
};

TEST_F(CommandLineTest, JoinsTheRecordedArgumentsOnceAndKeepsThem) {
    char program[] = "/opt/my tools/mkkonv";
    char width[] = "210mm12345";
    char* argv[] = {program, width, nullptr};
    PlatformStart(2, argv);
    LPSTR line = GetCommandLineA();
    EXPECT_STREQ(line, "\"/opt/my tools/mkkonv\" 210mm12345");
    EXPECT_EQ(GetCommandLineA(), line);
}

TEST_F(CommandLineTest, HookReplacesTheLineEvenWithTheEmptyLine) {
    char program[] = "mkkonv";
    char* argv[] = {program, nullptr};
    PlatformStart(1, argv);

    PlatformSetCommandLine("  a\"b ");
    EXPECT_STREQ(GetCommandLineA(), "  a\"b ");

    setenv("MKKONV_TEST_COMMAND_LINE", "", 1);
    PlatformStart(1, argv);
    EXPECT_STREQ(GetCommandLineA(), "");

    PlatformSetCommandLine(nullptr);
    EXPECT_STREQ(GetCommandLineA(), "mkkonv");
}

}  // namespace
