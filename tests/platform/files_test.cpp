// CreateFileA and CloseHandle: drive names, create and truncate, the error
// codes of a failed open, and the sharing rule.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <filesystem>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/kernel32.h"
#include "platform/posix/handle_encoding.h"
#include "test_hooks.h"
#include "temp_folder.h"

namespace {

using platform_test::ReadFile;
using platform_test::WriteTextFile;

// The arguments with which the tool opens its batch file.
HANDLE OpenLikeTheTool(const std::string& name) {
    SECURITY_ATTRIBUTES attributes = {12, nullptr, TRUE};
    return CreateFileA(name.c_str(), GENERIC_WRITE, 0, &attributes, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL,
                       nullptr);
}

void Write(HANDLE handle, const std::string& text) {
    DWORD written = 0;
    ASSERT_TRUE(WriteFile(handle, text.data(), static_cast<DWORD>(text.size()), &written, nullptr));
    ASSERT_EQ(written, text.size());
}

class CreateFileTest : public ::testing::Test {
protected:
    platform_test::WinePrefix prefix;
};

TEST_F(CreateFileTest, CreatesAndTruncatesUnderTheDriveFolders) {
    std::filesystem::create_directory(prefix.driveC() + "/dokwan");
    HANDLE handle = OpenLikeTheTool(R"(c:\dokwan\konv.bat)");
    ASSERT_NE(handle, INVALID_HANDLE_VALUE);
    ASSERT_NE(handle, nullptr);
    Write(handle, "a long first content");
    EXPECT_TRUE(CloseHandle(handle));
    EXPECT_EQ(ReadFile(prefix.driveC() + "/dokwan/konv.bat"), "a long first content");

    handle = OpenLikeTheTool(R"(C:\dokwan\konv.bat)");
    ASSERT_NE(handle, INVALID_HANDLE_VALUE);
    EXPECT_EQ(ReadFile(prefix.driveC() + "/dokwan/konv.bat"), "");
    Write(handle, "short");
    CloseHandle(handle);
    EXPECT_EQ(ReadFile(prefix.driveC() + "/dokwan/konv.bat"), "short");

    platform_test::TempFolder elsewhere;
    std::filesystem::create_directory_symlink(elsewhere.path(), prefix.path() + "/dosdevices/q:");
    handle = OpenLikeTheTool(R"(Q:\other.txt)");
    ASSERT_NE(handle, INVALID_HANDLE_VALUE);
    CloseHandle(handle);
    EXPECT_TRUE(std::filesystem::exists(elsewhere.path() + "/other.txt"));
}

TEST_F(CreateFileTest, NameWithoutDriveIsRelativeToTheWorkingFolder) {
    std::string previous = std::filesystem::current_path().string();
    std::filesystem::create_directory(prefix.path() + "/sub");
    std::filesystem::current_path(prefix.path());
    HANDLE handle = OpenLikeTheTool(R"(sub\rel.txt)");
    std::filesystem::current_path(previous);
    ASSERT_NE(handle, INVALID_HANDLE_VALUE);
    CloseHandle(handle);
    EXPECT_TRUE(std::filesystem::exists(prefix.path() + "/sub/rel.txt"));
}

TEST_F(CreateFileTest, FailedOpensGiveTheWindowsCodes) {
    std::filesystem::create_directory(prefix.driveC() + "/folder");
    WriteTextFile(prefix.driveC() + "/plain", "x");
    const struct {
        std::string name;
        DWORD error;
    } rows[] = {
        {R"(c:\missing\konv.bat)", ERROR_PATH_NOT_FOUND},
        {R"(c:\plain\konv.bat)", ERROR_PATH_NOT_FOUND},  // a file where a folder should be
        {R"(c:\folder)", ERROR_ACCESS_DENIED},            // a folder of that name
        {R"(x:\konv.bat)", ERROR_PATH_NOT_FOUND},         // a drive that is not there
        {"c:\\" + std::string(300, 'n'), ERROR_FILENAME_EXCED_RANGE},
        {"", ERROR_PATH_NOT_FOUND},
    };
    for (const auto& row : rows) {
        SetLastError(0);
        EXPECT_EQ(OpenLikeTheTool(row.name), INVALID_HANDLE_VALUE) << row.name;
        EXPECT_EQ(GetLastError(), row.error) << row.name;
    }
}

TEST_F(CreateFileTest, SecondOpenIsASharingViolationAndLeavesTheContent) {
    const std::string path = prefix.driveC() + "/held.txt";
    HANDLE holder = OpenLikeTheTool(R"(c:\held.txt)");
    ASSERT_NE(holder, INVALID_HANDLE_VALUE);
    Write(holder, "first run");

    EXPECT_EQ(OpenLikeTheTool(R"(c:\held.txt)"), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SHARING_VIOLATION));
    EXPECT_EQ(ReadFile(path), "first run");

    // Another process meets the same lock.
    pid_t child = fork();
    if (child == 0) {
        HANDLE second = OpenLikeTheTool(R"(c:\held.txt)");
        _exit(second == INVALID_HANDLE_VALUE ? static_cast<int>(GetLastError()) : 0);
    }
    int status = 0;
    waitpid(child, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), ERROR_SHARING_VIOLATION);
    EXPECT_EQ(ReadFile(path), "first run");

    // Sharers still do not get past a holder that shares nothing.
    EXPECT_EQ(CreateFileA(R"(c:\held.txt)", GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                          OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr),
              INVALID_HANDLE_VALUE);

    CloseHandle(holder);
    HANDLE next = OpenLikeTheTool(R"(c:\held.txt)");
    ASSERT_NE(next, INVALID_HANDLE_VALUE);
    CloseHandle(next);
    EXPECT_EQ(ReadFile(path), "");
}

TEST_F(CreateFileTest, FileHandlesNeverTakeAStandardDescriptor) {
    EXPECT_EXIT(
        {
            close(0);
            close(2);
            HANDLE handle = OpenLikeTheTool(R"(c:\fd.txt)");
            int fd = platform::DescriptorFromHandle(handle);
            _exit(handle != INVALID_HANDLE_VALUE && fd >= 3 ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

TEST_F(CreateFileTest, InheritFlagDecidesCloseOnExec) {
    HANDLE inherited = OpenLikeTheTool(R"(c:\inherit.txt)");
    HANDLE privateOne =
        CreateFileA(R"(c:\private.txt)", GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(inherited, INVALID_HANDLE_VALUE);
    ASSERT_NE(privateOne, INVALID_HANDLE_VALUE);
    EXPECT_EQ(fcntl(platform::DescriptorFromHandle(inherited), F_GETFD) & FD_CLOEXEC, 0);
    EXPECT_NE(fcntl(platform::DescriptorFromHandle(privateOne), F_GETFD) & FD_CLOEXEC, 0);
    CloseHandle(inherited);
    CloseHandle(privateOne);
}

TEST_F(CreateFileTest, OtherDispositionsCreateOrOpenAsAsked) {
    const std::string path = prefix.driveC() + "/d.txt";
    auto open = [](DWORD disposition) {
        return CreateFileA(R"(c:\d.txt)", GENERIC_WRITE, 0, nullptr, disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
    };
    EXPECT_EQ(open(OPEN_EXISTING), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
    HANDLE handle = open(CREATE_NEW);
    ASSERT_NE(handle, INVALID_HANDLE_VALUE);
    Write(handle, "kept");
    CloseHandle(handle);
    EXPECT_EQ(open(CREATE_NEW), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_EXISTS));
    CloseHandle(open(OPEN_ALWAYS));
    CloseHandle(open(OPEN_EXISTING));
    EXPECT_EQ(ReadFile(path), "kept");
    CloseHandle(open(TRUNCATE_EXISTING));
    EXPECT_EQ(ReadFile(path), "");
}

TEST_F(CreateFileTest, InjectedErrorTouchesNoFile) {
    PlatformFailCreateFile(ERROR_NOT_READY);
    HANDLE handle = OpenLikeTheTool(R"(c:\never.txt)");
    DWORD error = GetLastError();
    PlatformFailCreateFile(0);
    EXPECT_EQ(handle, INVALID_HANDLE_VALUE);
    EXPECT_EQ(error, static_cast<DWORD>(ERROR_NOT_READY));
    EXPECT_FALSE(std::filesystem::exists(prefix.driveC() + "/never.txt"));
}

TEST(CloseHandle, RefusesAHandleThatIsNotOpen) {
    EXPECT_FALSE(CloseHandle(INVALID_HANDLE_VALUE));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
    int fd = dup(1);
    close(fd);
    EXPECT_FALSE(CloseHandle(platform::HandleFromDescriptor(fd)));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
}

}  // namespace
