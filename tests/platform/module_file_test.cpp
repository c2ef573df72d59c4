// GetModuleFileNameA: the program's full path under the Windows buffer rules.
#include <gtest/gtest.h>

#include <linux/filter.h>
#include <linux/seccomp.h>
#include <sys/prctl.h>
#include <sys/syscall.h>

#include <cerrno>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/kernel32.h"
#include "own_program.h"
#include "platform/posix/module_file.h"

namespace {

using platform_test::OwnProgramPath;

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

TEST(GetModuleFileNameA, NeverWritesBeyondTheSizeAndTerminatesWhatItCuts) {
    CheckTheBufferRules();
}

constexpr char StartedRelativeVariable[] = "MODULE_FILE_TEST_STARTED_RELATIVE";

// From here on readlink fails in this process, as where /proc is not there.
bool RefuseReadlink() {
    sock_filter filter[] = {
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_readlink, 2, 0),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_readlinkat, 1, 0),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | ENOENT),
    };
    sock_fprog program = {static_cast<unsigned short>(sizeof filter / sizeof filter[0]), filter};
    return prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) == 0 && prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &program) == 0;
}

// Started by a relative path, the program's path comes from the link in
// /proc, under the same rules: the test runs itself once more, as ./name
// from its own folder, and checks there. A link that cannot be read is a
// failure that leaves the buffer alone.
TEST(GetModuleFileNameA, FromTheLinkUnderTheSameRules) {
    if (std::getenv(StartedRelativeVariable) != nullptr) {
        CheckTheBufferRules();
        ASSERT_TRUE(RefuseReadlink());
        std::string buffer(16, 'X');
        SetLastError(12345);
        EXPECT_EQ(GetModuleFileNameA(nullptr, buffer.data(), 16), 0u);
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_GEN_FAILURE));
        EXPECT_EQ(buffer, std::string(16, 'X'));
        return;
    }
    const std::string self = OwnProgramPath();
    const std::string folder = self.substr(0, self.rfind('/'));
    const std::string started = "./" + self.substr(self.rfind('/') + 1);
    const int status = platform_test::RunThisTestAgain(folder, started, StartedRelativeVariable);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
}

TEST(GetModuleFileNameA, KnowsNoOtherModule) {
    char buffer[256];
    int other;
    EXPECT_EQ(GetModuleFileNameA(&other, buffer, sizeof buffer), 0u);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_MOD_NOT_FOUND));
}

// The path exec was given stands for the program file only where it
// cannot mean another folder than it spells.
TEST(GetModuleFileNameA, TakesThePathExecWasGivenOnlyWhenItIsPlainAndAbsolute) {
    const struct {
        const char* path;
        bool plain;
    } rows[] = {
        {"/usr/bin/mkkonv", true},    {"/a/.b/..c/d.", true},     {"/", false},
        {"bin/mkkonv", false},        {"./mkkonv", false},        {"/usr//bin/mkkonv", false},
        {"/usr/./bin/mkkonv", false}, {"/usr/../bin/mkkonv", false}, {"/usr/bin/", false},
        {"/usr/bin/.", false},        {"/usr/bin/..", false},
    };
    for (const auto& row : rows) EXPECT_EQ(platform::IsPlainAbsolutePath(row.path), row.plain) << row.path;
}

}  // namespace
