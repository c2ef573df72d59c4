// PlatformStart's environment hooks and ExitProcess.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "platform/kernel32.h"
#include "temp_folder.h"
#include "test_hooks.h"

namespace {

void StartWith(const char* variable, const char* value) {
    setenv(variable, value, 1);
    char name[] = "mkkonv";
    char* argv[] = {name, nullptr};
    PlatformStart(1, argv);
    unsetenv(variable);
}

std::string GlobalAllocPattern() {
    std::string pattern;
    for (int i = 0; i < 4; ++i) {
        HGLOBAL handle = GlobalAlloc(GMEM_FIXED, 8);
        pattern += handle ? '.' : 'F';
    }
    PlatformFailGlobalAllocAt(0);
    return pattern;
}

TEST(PlatformStart, ReadsTheGlobalAllocHook) {
    const struct {
        const char* value;
        const char* pattern;
    } rows[] = {{"2", ".F.."}, {"2+", ".FFF"}, {"0x3", "..F."}, {"two", "...."}, {"", "...."}};
    for (const auto& row : rows) {
        StartWith("MKKONV_TEST_FAIL_GLOBALALLOC", row.value);
        EXPECT_EQ(GlobalAllocPattern(), row.pattern) << row.value;
    }
}

TEST(PlatformStart, ReadsTheFileHooks) {
    PlatformTest::WinePrefix prefix;
    StartWith("MKKONV_TEST_CREATEFILE_ERROR", "19");
    EXPECT_EQ(CreateFileA(R"(c:\x)", GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr),
              INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_WRITE_PROTECT));
    PlatformFailCreateFile(0);

    const struct {
        const char* value;
        BOOL firstOk;
        BOOL secondOk;
        DWORD secondWritten;
    } rows[] = {
        {"112", FALSE, FALSE, 0}, {"112@2", TRUE, FALSE, 0}, {"short@2", TRUE, TRUE, 2},
        {"short", TRUE, TRUE, 2},  // the first write shortened too, but still succeeds
        {"bad@x", TRUE, TRUE, 4},
    };
    for (const auto& row : rows) {
        HANDLE file = CreateFileA(R"(c:\w)", GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
        ASSERT_NE(file, INVALID_HANDLE_VALUE);
        StartWith("MKKONV_TEST_WRITEFILE_ERROR", row.value);
        DWORD written = 0;
        EXPECT_EQ(WriteFile(file, "abcd", 4, &written, nullptr), row.firstOk) << row.value;
        EXPECT_EQ(WriteFile(file, "abcd", 4, &written, nullptr), row.secondOk) << row.value;
        EXPECT_EQ(written, row.secondWritten) << row.value;
        PlatformFailFileWrites(0, 0);
        CloseHandle(file);
    }
}

TEST(ExitProcess, ParentSeesTheLowEightBits) {
    EXPECT_EXIT(ExitProcess(217), ::testing::ExitedWithCode(217), "");
    EXPECT_EXIT(ExitProcess(0x100 + 5), ::testing::ExitedWithCode(5), "");
}

}  // namespace
