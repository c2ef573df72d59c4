// GetCommandLineA: joining argv so that the tool's splitter gives it back.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/resource.h>
#include <vector>

#include "platform/kernel32.h"
#include "platform/posix/command_line_join.h"
#include "platform/posix/platform_start.h"
#include "runtime/argument_list.h"
#include "runtime/memory_manager.h"

namespace {

std::string Join(const std::vector<std::string>& arguments) {
    std::vector<const char*> pointers;
    for (const std::string& argument : arguments) pointers.push_back(argument.c_str());
    char* joined = JoinCommandLine(static_cast<int>(pointers.size()), pointers.data());
    std::string result = joined;
    std::free(joined);
    return result;
}

// The arguments that the tool's splitter makes of the line, argument 0
// (which it replaces with the program path) left out.
std::vector<std::string> SplitAgain(const std::string& line) {
    InitialiseMemoryManager();
    SplitCommandLineText(line.c_str(), "/usr/bin/mkkonv");
    std::vector<std::string> arguments;
    for (int32_t i = 1; i < ArgumentList.tokenCount; ++i)
        arguments.push_back(ArgumentList.entries[i]);
    return arguments;
}

// An argument that needs no quotes stays bare; one that is empty or holds
// a blank or a tab goes in double quotes, as the usual Windows joining
// writes it. The splitter takes a backslash as text, so none is doubled.
TEST(JoinCommandLine, WritesArgumentsBareOrInDoubleQuotesAsWindowsJoinsThem) {
    const struct {
        std::vector<std::string> arguments;
        std::string line;
    } rows[] = {
        {{"a"}, "a"},
        {{"/usr/bin/mkkonv", "210.0000", "297.0000"}, "/usr/bin/mkkonv 210.0000 297.0000"},
        {{"a b"}, R"("a b")"},
        {{""}, R"("")"},
        {{"a", "", "b"}, R"(a "" b)"},
        {{"a\tb"}, "\"a\tb\""},
        {{R"(a\b)"}, R"(a\b)"},
        {{R"(ab\)"}, R"(ab\)"},
        {{R"(a\\ b)"}, R"("a\\ b")"},
        {{R"(a b\)"}, R"("a b\")"},
        {{"\xe4\x80\xff"}, "\xe4\x80\xff"},
        {{R"(c:\x y\prog.exe)", "210mm12345"}, R"("c:\x y\prog.exe" 210mm12345)"},
        {{}, ""},
    };
    for (const auto& row : rows) {
        EXPECT_EQ(Join(row.arguments), row.line);
        std::vector<std::string> tail(row.arguments.begin() + (row.arguments.empty() ? 0 : 1),
                                      row.arguments.end());
        EXPECT_EQ(SplitAgain(row.line), tail) << row.line;
    }
}

// Quotes of either kind and control characters, alone, in runs, side by
// side and beside blanks: the splitter gives each argument back byte for
// byte (the fuzz target command_line_join holds the two together on any
// arguments).
TEST(JoinCommandLine, TheSplitterGivesBackArgumentsWithQuotesAndControlCharacters) {
    const std::vector<std::string> rows[] = {
        {"prog", "a\nb"},
        {"prog", "a\nb c"},
        {"prog", "\x01\x1f\x7f", "\r"},
        {"prog", "it's", "it's me", "''", "'"},
        {"./o'neil/mkkonv", "210.0000"},
        {"prog", R"(a"b)", R"(")", R"("")", R"(a\"b)", R"(2"10.0000)"},
        {"prog", R"(a"b c)", R"("a b")", R"(a b""c)", R"('"')", "\"\n\""},
        {"prog", "'\"", "\"'", R"(x'"y" 'z)", R"(''"")"},
        {"prog", "", "\"", ""},
    };
    for (const std::vector<std::string>& arguments : rows) {
        const std::string line = Join(arguments);
        EXPECT_EQ(SplitAgain(line),
                  std::vector<std::string>(arguments.begin() + 1, arguments.end()))
            << line;
    }
}

// No limit on the number or the length of the arguments.
TEST(JoinCommandLine, HandlesAHundredThousandArgumentsAndAMegabyte) {
    std::vector<std::string> many(100000, "x y");
    std::string expected;
    for (std::size_t i = 0; i < many.size(); ++i)
        expected += (i ? " " : "") + std::string("\"x y\"");
    EXPECT_EQ(Join(many), expected);

    std::string big(1 << 20, 'b');
    big[10] = '"';
    big[20] = ' ';
    EXPECT_EQ(SplitAgain(Join({"p", big})), std::vector<std::string>{big});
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

// Each start's arguments, joined; the line is a copy: the vector stays as
// exec laid it out, for any other reader of it (such as ps).
TEST(GetCommandLineA, JoinsTheRecordedArgumentsAndLeavesThemAlone) {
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
        EXPECT_STREQ(GetCommandLineA(), row.line.c_str());
        EXPECT_EQ(laid.area, before) << row.line;
    }
}

// Arguments that cannot be joined give no line at all, never the empty
// line of a run without arguments; once there is memory again, the next
// call joins them. In a child process, whose address space is capped once
// the arguments are laid out.
TEST(GetCommandLineA, WithoutMemoryToJoinTheArgumentsThereIsNoLine) {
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

}  // namespace
