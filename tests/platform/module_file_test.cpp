// GetModuleFileNameA: the program's full path under the Windows buffer rules.
#include <gtest/gtest.h>

#include <linux/seccomp.h>
#include <sys/syscall.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

#include "own_program.h"
#include "platform/kernel32.h"
#include "system_call_filter.h"
#include "temp_folder.h"

namespace {

using PlatformTest::OwnProgramPath;

TEST(GetModuleFileNameA, GivesTheFullPathWhenItFits) {
    char buffer[4096];
    SetLastError(12345);
    DWORD length = GetModuleFileNameA(nullptr, buffer, sizeof buffer);
    EXPECT_EQ(std::string(buffer), OwnProgramPath());
    EXPECT_EQ(length, OwnProgramPath().size());
    EXPECT_EQ(buffer[0], '/');
}

// What each size of buffer gets: the whole path with its zero when both
// fit, otherwise as much as fits with a zero in the last place.
void CheckTheBufferRules() {
    const std::string path = OwnProgramPath();
    const DWORD full = static_cast<DWORD>(path.size());
    struct Row {
        DWORD size;
        DWORD result;
        std::string text;
        DWORD error;
    };
    const Row rows[] = {
        {full + 1, full, path, ERROR_SUCCESS},
        {full, full, path.substr(0, full - 1), ERROR_INSUFFICIENT_BUFFER},
        {5, 5, path.substr(0, 4), ERROR_INSUFFICIENT_BUFFER},
        {1, 1, "", ERROR_INSUFFICIENT_BUFFER},
    };
    for (const Row& row : rows) {
        std::string buffer(full + 16, 'X');
        SetLastError(12345);
        EXPECT_EQ(GetModuleFileNameA(nullptr, buffer.data(), row.size), row.result) << row.size;
        EXPECT_EQ(std::string(buffer.c_str()), row.text) << row.size;
        EXPECT_EQ(buffer.find_first_not_of('X', row.size), std::string::npos) << row.size;
        EXPECT_EQ(GetLastError(), row.error) << row.size;
    }

    char untouched = 'X';
    SetLastError(12345);
    EXPECT_EQ(GetModuleFileNameA(nullptr, &untouched, 0), 0u);
    EXPECT_EQ(untouched, 'X');
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
}

TEST(GetModuleFileNameA, NeverWritesBeyondTheSizeAndTerminatesWhatItCuts) { CheckTheBufferRules(); }

// A link that cannot be read is a failure that leaves the buffer alone. In
// a process of its own, in which readlink fails, as where /proc is not
// there.
TEST(GetModuleFileNameA, WithoutTheLinkFailsAndLeavesTheBufferAlone) {
    EXPECT_EXIT(
        {
            if (!PlatformTest::FilterSystemCalls({SYS_readlink, SYS_readlinkat},
                                                 SECCOMP_RET_ERRNO | ENOENT))
                _exit(2);
            std::string buffer(16, 'X');
            SetLastError(12345);
            const bool good = GetModuleFileNameA(nullptr, buffer.data(), 16) == 0 &&
                              GetLastError() == static_cast<DWORD>(ERROR_GEN_FAILURE) &&
                              buffer == std::string(16, 'X');
            _exit(good ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

constexpr char ExpectedPathVariable[] = "MODULE_FILE_TEST_EXPECTED_PATH";

// The program file's resolved path, whichever way the program was started:
// the test runs itself once more in each of these ways, with the path this
// run gets as the one expected, and checks there.
TEST(GetModuleFileNameA, GivesTheSamePathHoweverTheProgramWasStarted) {
    if (const char* expected = std::getenv(ExpectedPathVariable)) {
        char buffer[4096];
        const DWORD length = GetModuleFileNameA(nullptr, buffer, sizeof buffer);
        EXPECT_EQ(std::string(buffer), expected);
        EXPECT_EQ(length, std::strlen(expected));
        return;
    }
    const std::string self = OwnProgramPath();
    const std::string folder = self.substr(0, self.rfind('/'));
    const std::string name = self.substr(self.rfind('/') + 1);
    PlatformTest::TempFolder links;
    const std::string link = links.path() + "/link";
    ASSERT_EQ(symlink(self.c_str(), link.c_str()), 0);
    const std::string parent = folder.substr(0, folder.rfind('/'));
    const std::string detour =
        folder + "/../" + folder.substr(folder.rfind('/') + 1) + "/./" + name;
    using PlatformTest::StartBy;
    const struct {
        const char* what;
        std::string folder;
        std::string started;
        StartBy by;
    } rows[] = {
        {"by its absolute path", parent, self, StartBy::Path},
        {"by a relative path", folder, "./" + name, StartBy::Path},
        {"by an absolute path with a detour", parent, detour, StartBy::Path},
        {"by a link's absolute path", parent, link, StartBy::Path},
        {"by a link's relative path", links.path(), "./link", StartBy::Path},
        {"by a descriptor", parent, self, StartBy::Descriptor},
        {"by a descriptor of the link", links.path(), "link", StartBy::Descriptor},
    };
    for (const auto& row : rows) {
        const int status = PlatformTest::RunThisTestAgain(row.folder, row.started,
                                                          ExpectedPathVariable, self, row.by);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
            << row.what << ": status " << status;
    }
}

TEST(GetModuleFileNameA, KnowsNoOtherModule) {
    char buffer[256];
    int other;
    EXPECT_EQ(GetModuleFileNameA(&other, buffer, sizeof buffer), 0u);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_MOD_NOT_FOUND));
}

}  // namespace
