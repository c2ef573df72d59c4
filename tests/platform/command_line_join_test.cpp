// GetCommandLineA: joining argv so that the tool's splitter gives it back,
// and the command-line hook.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/resource.h>
#include <vector>

#include "malloc_hook.h"
#include "platform/kernel32.h"
#include "platform/posix/command_line_join.h"
#include "test_hooks.h"

namespace {

struct JoinCase {
    std::vector<std::string> arguments;
    std::string line;
};

std::string Join(const std::vector<std::string>& arguments) {
    std::vector<const char*> pointers;
    for (const std::string& argument : arguments) pointers.push_back(argument.c_str());
    char* joined = JoinCommandLine(static_cast<int>(pointers.size()), pointers.data());
    std::string result = joined;
    std::free(joined);
    return result;
}

// Each line is one that the tool's splitter turns back into exactly the
// arguments (the fuzz target command_line_join holds the two together on
// any arguments).
TEST(JoinCommandLine, QuotesSoThatTheSplitterGivesEachArgumentBack) {
    const JoinCase cases[] = {
        // Bare, or in double quotes when empty or holding a blank or a tab,
        // as the usual Windows convention writes them.
        {{"a"}, "a"},
        {{"a b"}, R"("a b")"},
        {{""}, R"("")"},
        {{"a", "", "b"}, R"(a "" b)"},
        {{"a\tb"}, "\"a\tb\""},
        {{R"(a\b)"}, R"(a\b)"},
        {{R"(ab\)"}, R"(ab\)"},
        {{R"(a\\ b)"}, R"("a\\ b")"},
        {{"it's me"}, R"("it's me")"},  // a single quote inside double quotes is text
        {{"a\nb c"}, "\"a\nb c\""},
        {{"\xe4\x80\xff"}, "\xe4\x80\xff"},
        {{R"(c:\x y\prog.exe)", "210mm12345"}, R"("c:\x y\prog.exe" 210mm12345)"},
        {{}, ""},
        // In double quotes as well: another control character, which would
        // separate, and a single quote, which would open quoting.
        {{"a\nb"}, "\"a\nb\""},
        {{"\x01\x1f\x7f"}, "\"\x01\x1f\x7f\""},
        {{"it's"}, R"("it's")"},
        {{"./o'neil/mkkonv", "210.0000"}, R"("./o'neil/mkkonv" 210.0000)"},
        {{"''"}, R"("''")"},
        // The backslashes in front of the closing quote stay single.
        {{R"(a b\)"}, R"("a b\")"},
        {{R"(a\\ b\\)"}, R"("a\\ b\\")"},
        // Each run of double quotes in single quotes, outside the
        // double-quoted stretches; no stretch is left empty.
        {{R"(a"b)"}, R"(a'"'b)"},
        {{R"(")"}, R"('"')"},
        {{R"("")"}, R"('""')"},
        {{R"(a\"b)"}, R"(a\'"'b)"},
        {{R"(2"10.0000)"}, R"(2'"'10.0000)"},
        {{R"(a"b c)"}, R"("a"'"'"b c")"},
        {{R"("a b")"}, R"('"'"a b"'"')"},
        {{R"(a b""c)"}, R"("a b"'""'"c")"},
        {{R"('"')"}, R"("'"'"'"'")"},
        {{"\"\n\""}, "'\"'\"\n\"'\"'"},
    };
    for (const JoinCase& c : cases) EXPECT_EQ(Join(c.arguments), c.line);
}

TEST(JoinCommandLine, HandlesAHundredThousandArgumentsAndAMegabyte) {
    std::vector<std::string> many(100000, "x y");
    std::string expected;
    for (std::size_t i = 0; i < many.size(); ++i)
        expected += (i ? " " : "") + std::string("\"x y\"");
    EXPECT_EQ(Join(many), expected);

    std::string big(1 << 20, 'b');
    big[10] = '"';
    EXPECT_EQ(Join({"p", big}), "p " + big.substr(0, 10) + "'\"'" + big.substr(11));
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
        pointers.push_back(nullptr);
    }
};

class CommandLineTest : public ::testing::Test {
  protected:
    void TearDown() override {
        unsetenv("MKKONV_TEST_COMMAND_LINE");
        PlatformSetCommandLine(nullptr);
    }
};

// The line is a copy: the vector stays as exec laid it out, for any other
// reader of it.
TEST_F(CommandLineTest, JoinsTheRecordedArgumentsOnceAndLeavesThemAlone) {
    const struct {
        std::vector<std::string> arguments;
        std::string line;
    } rows[] = {
        {{"/opt/my tools/mkkonv", "210mm12345"}, "\"/opt/my tools/mkkonv\" 210mm12345"},
        {{"/usr/bin/mkkonv", "210.0000", "297.0000"}, "/usr/bin/mkkonv 210.0000 297.0000"},
    };
    for (const auto& row : rows) {
        LaidOut laid(row.arguments);
        const std::string before = laid.area;
        PlatformStart(static_cast<int>(row.arguments.size()), laid.pointers.data());
        LPSTR line = GetCommandLineA();
        EXPECT_STREQ(line, row.line.c_str());
        EXPECT_EQ(GetCommandLineA(), line);
        EXPECT_EQ(laid.area, before) << row.line;
    }
}

// Arguments recorded anew give the line joined from the earlier ones back.
TEST_F(CommandLineTest, ArgumentsRecordedAgainGiveTheEarlierLineBack) {
    char first[] = "first";
    char second[] = "second";
    char* firstArguments[] = {first, nullptr};
    char* secondArguments[] = {second, nullptr};
    RecordArguments(1, firstArguments);
    EXPECT_STREQ(GetCommandLineA(), "first");
    const long before = PlatformTest::LiveMallocBlocks();
    RecordArguments(1, secondArguments);
    EXPECT_STREQ(GetCommandLineA(), "second");
    EXPECT_EQ(PlatformTest::LiveMallocBlocks(), before);
    RecordArguments(0, nullptr);
}

// Before any arguments are recorded the splitter still gets a string: the
// empty line, which takes no memory.
TEST_F(CommandLineTest, WithoutRecordedArgumentsTheLineIsEmpty) {
    RecordArguments(0, nullptr);
    PlatformTest::FailMalloc(true);
    LPSTR line = GetCommandLineA();
    PlatformTest::FailMalloc(false);
    EXPECT_STREQ(line, "");
}

// Arguments that cannot be joined give no line at all, never the empty
// line of a run without arguments; once there is memory again, the next
// call joins them. In a child process, whose address space is capped once
// the arguments are laid out.
TEST_F(CommandLineTest, WithoutMemoryToJoinTheArgumentsThereIsNoLine) {
#ifdef __SANITIZE_ADDRESS__
    GTEST_SKIP() << "the sanitizer's allocator ends the process where malloc would fail";
#endif
    EXPECT_EXIT(
        {
            LaidOut laid({"mkkonv", std::string(16 << 20, 'a')});
            rlimit cap;
            getrlimit(RLIMIT_AS, &cap);
            const rlim_t uncapped = cap.rlim_cur;
            cap.rlim_cur = 0;
            setrlimit(RLIMIT_AS, &cap);  // no mapping succeeds from here on
            PlatformStart(2, laid.pointers.data());
            const bool none = GetCommandLineA() == nullptr;
            cap.rlim_cur = uncapped;
            setrlimit(RLIMIT_AS, &cap);
            LPSTR line = GetCommandLineA();
            std::_Exit(none && line != nullptr && std::strlen(line) == 7 + (16 << 20) ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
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
