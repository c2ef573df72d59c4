// WriteFile: counts, the Windows codes of failed writes, no death by
// SIGPIPE, and waits where a Windows handle would block.
#include <gtest/gtest.h>

#include <chrono>
#include <fcntl.h>
#include <filesystem>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include "platform/kernel32.h"
#include "platform/posix/handle_encoding.h"
#include "platform/posix/platform_start.h"
#include "temp_folder.h"
#include "write_hook.h"

namespace {

struct Result {
    BOOL ok;
    DWORD written;
    DWORD error;
};

Result Write(HANDLE handle, const std::string& text) {
    DWORD written = 12345;
    SetLastError(0);
    BOOL ok = WriteFile(handle, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
    return {ok, written, ok ? 0 : GetLastError()};
}

// Exits with the error code of a write to a pipe whose reader is gone.
[[noreturn]] void WriteToABrokenPipe() {
    char name[] = "mkkonv";
    char* argv[] = {name, nullptr};
    PlatformStart(1, argv);
    int ends[2];
    if (pipe(ends) != 0) _exit(1);
    close(ends[0]);
    Result result = Write(HandleFromDescriptor(ends[1]), "lost");
    _exit(!result.ok && result.written == 0 ? static_cast<int>(result.error) : 2);
}

TEST(WriteFile, BrokenPipeFailsWithACodeAndDoesNotKill) {
    // Windows' code for a write to a pipe that is being closed.
    EXPECT_EXIT(WriteToABrokenPipe(), ::testing::ExitedWithCode(ERROR_NO_DATA), "");
}

TEST(WriteFile, FailuresGiveWindowsCodes) {
    int full = open("/dev/full", O_WRONLY);
    int readOnly = open("/dev/null", O_RDONLY);
    int closed = dup(1);
    close(closed);
    const struct {
        const char* what;
        HANDLE handle;
        std::string text;
        DWORD error;
    } rows[] = {
        {"full disk", HandleFromDescriptor(full), "data", ERROR_DISK_FULL},
        {"closed", HandleFromDescriptor(closed), "data", ERROR_INVALID_HANDLE},
        {"closed, nothing to write", HandleFromDescriptor(closed), "", ERROR_INVALID_HANDLE},
        {"not open for writing", HandleFromDescriptor(readOnly), "", ERROR_ACCESS_DENIED},
        {"invalid handle", INVALID_HANDLE_VALUE, "data", ERROR_INVALID_HANDLE},
        {"null handle", nullptr, "data", ERROR_INVALID_HANDLE},
    };
    for (const auto& row : rows) {
        Result result = Write(row.handle, row.text);
        EXPECT_FALSE(result.ok) << row.what;
        EXPECT_EQ(result.written, 0u) << row.what;
        EXPECT_EQ(result.error, row.error) << row.what;
    }
    close(full);
    close(readOnly);
}

TEST(WriteFile, ZeroBytesToAValidHandleSucceed) {
    int ends[2];
    ASSERT_EQ(pipe(ends), 0);
    Result result = Write(HandleFromDescriptor(ends[1]), "");
    EXPECT_TRUE(result.ok);
    EXPECT_EQ(result.written, 0u);
    close(ends[0]);
    close(ends[1]);
}

// A file size limit of 100 bytes stops a 256-byte write after 100; exits 0
// when WriteFile reported exactly that.
[[noreturn]] void WriteBeyondTheSizeLimit() {
    char name[] = "mkkonv";
    char* argv[] = {name, nullptr};
    PlatformStart(1, argv);
    PlatformTest::TempFolder folder;
    int fd = open((folder.path() + "/limited").c_str(), O_CREAT | O_WRONLY, 0644);
    rlimit limit = {100, 100};
    setrlimit(RLIMIT_FSIZE, &limit);
    Result result = Write(HandleFromDescriptor(fd), std::string(256, 'x'));
    bool asExpected = !result.ok && result.written == 100 && result.error == ERROR_FILE_TOO_LARGE;
    close(fd);
    std::filesystem::remove_all(folder.path());
    _exit(asExpected ? 0 : 1);
}

// A write that takes none of the bytes and reports no error: nothing more
// will fit, as on a full disk, and the call does not try again.
TEST(WriteFile, AWriteThatTakesNothingIsAFullDisk) {
    int ends[2];
    ASSERT_EQ(pipe(ends), 0);
    PlatformTest::StallNextWrite();
    DWORD written = 99;
    SetLastError(0);
    EXPECT_FALSE(WriteFile(HandleFromDescriptor(ends[1]), "abc", 3, &written, nullptr));
    EXPECT_EQ(written, 0u);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_DISK_FULL));
    close(ends[0]);
    close(ends[1]);
}

TEST(WriteFile, ReportsTheBytesThatArrivedBeforeAnError) {
    EXPECT_EXIT(WriteBeyondTheSizeLimit(), ::testing::ExitedWithCode(0), "");
}

TEST(WriteFile, WaitsOnANonBlockingPipeInsteadOfFailing) {
    int ends[2];
    ASSERT_EQ(pipe(ends), 0);
    fcntl(ends[1], F_SETFL, O_NONBLOCK);
    std::string text(1 << 20, 'p');
    std::size_t received = 0;
    std::thread reader([&] {
        char buffer[4096];
        ssize_t n;
        while ((n = read(ends[0], buffer, sizeof buffer)) > 0)
            received += static_cast<std::size_t>(n);
    });
    Result result = Write(HandleFromDescriptor(ends[1]), text);
    close(ends[1]);
    reader.join();
    close(ends[0]);
    EXPECT_TRUE(result.ok);
    EXPECT_EQ(result.written, text.size());
    EXPECT_EQ(received, text.size());
}

// Fills the pipe behind the non-blocking descriptor `fd` until a write of
// a page's worth is refused.
void FillPipe(int fd) {
    const std::string page(4096, 'f');
    while (write(fd, page.data(), page.size()) > 0) {}
}

// A full pipe that its reader empties only after 200 ms: the write that
// finds no room waits for it instead of trying again and again, which
// would keep a processor busy for as long as the reader takes.
TEST(WriteFile, WaitsForRoomInAFullPipeInsteadOfTryingAgainAndAgain) {
    int ends[2];
    ASSERT_EQ(pipe(ends), 0);
    fcntl(ends[1], F_SETFL, O_NONBLOCK);
    FillPipe(ends[1]);
    PlatformTest::CountWritesTo(ends[1]);
    std::thread reader([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        char buffer[4096];
        (void)!read(ends[0], buffer, sizeof buffer);
    });
    Result result = Write(HandleFromDescriptor(ends[1]), "after the wait");
    reader.join();
    const long tries = PlatformTest::CountedWrites();
    PlatformTest::CountWritesTo(-1);
    close(ends[0]);
    close(ends[1]);
    EXPECT_TRUE(result.ok);
    EXPECT_EQ(result.written, 14u);
    EXPECT_LT(tries, 10) << "the writer did not wait";
}

}  // namespace
