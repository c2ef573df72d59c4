// The test hooks as the black-box tests drive them: through the
// environment variables that PlatformStart reads in the binaries that
// carry the hooks (test_hooks.h), each form of each variable and what the
// hooked call does then.
#include "test_hooks.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

#include "temp_folder.h"

namespace {

// A start of a binary with the hooks, with `variable` set to `value`; the
// arguments stay recorded after it.
void StartWith(const char* variable, const char* value) {
    setenv(variable, value, 1);
    static char name[] = "mkkonv";
    static char* argv[] = {name, nullptr};
    PlatformStart(1, argv);
    unsetenv(variable);
}

HANDLE OpenFile(const char* name) {
    return CreateFileA(name, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL,
                       nullptr);
}

// Which of the first four requests are refused; the hook is off again after.
std::string GlobalAllocPattern() {
    std::string pattern;
    for (int i = 0; i < 4; ++i) pattern += GlobalAlloc(GMEM_FIXED, 8) != nullptr ? '.' : 'F';
    PlatformFailGlobalAllocAt(0);
    return pattern;
}

TEST(TestHooks, GlobalAllocRefusesTheRequestsTheVariableNames) {
    const struct {
        const char* value;
        const char* pattern;
    } rows[] = {{"2", ".F.."}, {"2+", ".FFF"}, {"0x3", "..F."}, {"two", "...."}, {"", "...."}};
    for (const auto& row : rows) {
        StartWith("MKKONV_TEST_FAIL_GLOBALALLOC", row.value);
        EXPECT_EQ(GlobalAllocPattern(), row.pattern) << row.value;
    }
}

TEST(TestHooks, CreateFileFailsWithTheCodeAndTouchesNoFile) {
    PlatformTest::WinePrefix prefix;
    StartWith("MKKONV_TEST_CREATEFILE_ERROR", "0x15");
    SetLastError(0);
    EXPECT_EQ(OpenFile(R"(c:\never.txt)"), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NOT_READY));
    PlatformFailCreateFile(0);
    EXPECT_FALSE(std::filesystem::exists(prefix.driveC() + "/never.txt"));
}

struct WriteResult {
    BOOL ok;
    DWORD written;  // when ok; otherwise the error code
};

// Three writes of "one ", "two " and "three" to a file that CreateFileA
// opened, under each form of the write hook: what each write gave and what
// the file holds. A pipe beside it is written as usual all the while.
TEST(TestHooks, FileWritesFailOrAreShortenedAsTheVariableSays) {
    PlatformTest::WinePrefix prefix;
    const struct {
        const char* value;
        std::vector<WriteResult> results;
        const char* content;
    } rows[] = {
        {"112", {{FALSE, 112}, {FALSE, 112}, {FALSE, 112}}, ""},
        {"29@2", {{TRUE, 4}, {FALSE, 29}, {TRUE, 5}}, "one three"},
        {"0x70@3", {{TRUE, 4}, {TRUE, 4}, {FALSE, 112}}, "one two "},
        {"short", {{TRUE, 2}, {TRUE, 2}, {TRUE, 2}}, "ontwth"},
        {"short@2", {{TRUE, 4}, {TRUE, 2}, {TRUE, 5}}, "one twthree"},
        {"bad@x", {{TRUE, 4}, {TRUE, 4}, {TRUE, 5}}, "one two three"},
    };
    int pipeEnds[2];
    ASSERT_EQ(pipe(pipeEnds), 0);
    for (const auto& row : rows) {
        SCOPED_TRACE(row.value);
        HANDLE file = OpenFile(R"(c:\hooked.txt)");
        ASSERT_NE(file, INVALID_HANDLE_VALUE);
        StartWith("MKKONV_TEST_WRITEFILE_ERROR", row.value);
        const std::string pieces[] = {"one ", "two ", "three"};
        for (int i = 0; i < 3; ++i) {
            DWORD written = 0;
            const BOOL ok = WriteFile(file, pieces[i].data(), static_cast<DWORD>(pieces[i].size()),
                                      &written, nullptr);
            EXPECT_EQ(ok, row.results[i].ok) << i;
            EXPECT_EQ(ok ? written : GetLastError(), row.results[i].written) << i;
            HANDLE pipe = GetStdHandle(STD_INPUT_HANDLE);
            const int saved = dup(0);
            dup2(pipeEnds[1], 0);
            EXPECT_TRUE(WriteFile(pipe, "p", 1, &written, nullptr)) << "the pipe, " << i;
            dup2(saved, 0);
            close(saved);
        }
        PlatformFailFileWrites(0, 0);
        CloseHandle(file);
        EXPECT_EQ(PlatformTest::ReadFile(prefix.driveC() + "/hooked.txt"), row.content);
    }
    close(pipeEnds[0]);
    close(pipeEnds[1]);
}

TEST(TestHooks, GetCommandLineGivesTheLineTheTestSetsEvenTheEmptyOne) {
    PlatformSetCommandLine("  a\"b ");
    EXPECT_STREQ(GetCommandLineA(), "  a\"b ");
    StartWith("MKKONV_TEST_COMMAND_LINE", "");
    EXPECT_STREQ(GetCommandLineA(), "");
    PlatformSetCommandLine(nullptr);
    EXPECT_STREQ(GetCommandLineA(), "mkkonv");
}

}  // namespace
