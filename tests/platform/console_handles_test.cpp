// GetStdHandle and GetFileType as the run-time uses them: the three
// standard handles write to descriptors 0, 1 and 2, and a handle is a
// character device for a terminal and the like, and for nothing else.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <set>
#include <stdlib.h>
#include <string>
#include <sys/socket.h>
#include <unistd.h>

#include "platform/kernel32.h"
#include "temp_folder.h"

namespace {

// What WriteFile on the handle sends to descriptor `fd`, which a pipe
// stands in for meanwhile.
std::string WrittenThrough(HANDLE handle, int fd) {
    int ends[2];
    EXPECT_EQ(pipe(ends), 0);
    const int saved = dup(fd);
    dup2(ends[1], fd);
    DWORD written = 0;
    const BOOL ok = WriteFile(handle, "seen", 4, &written, nullptr);
    dup2(saved, fd);
    close(saved);
    close(ends[1]);
    char received[8] = {};
    const ssize_t got = read(ends[0], received, sizeof received);
    close(ends[0]);
    return ok && written == 4 && got > 0 ? std::string(received, static_cast<std::size_t>(got))
                                         : "";
}

TEST(GetStdHandle, EachStandardHandleWritesToItsDescriptor) {
    const struct {
        DWORD which;
        int fd;
    } rows[] = {{STD_INPUT_HANDLE, 0}, {STD_OUTPUT_HANDLE, 1}, {STD_ERROR_HANDLE, 2}};
    std::set<HANDLE> handles;
    for (const auto& row : rows) {
        SCOPED_TRACE(row.fd);
        HANDLE handle = GetStdHandle(row.which);
        // What a failed CreateFileA gives is never a standard handle.
        EXPECT_NE(handle, nullptr);
        EXPECT_NE(handle, INVALID_HANDLE_VALUE);
        handles.insert(handle);
        EXPECT_EQ(WrittenThrough(handle, row.fd), "seen");
    }
    EXPECT_EQ(handles.size(), 3u) << "the three handles are told apart";
}

// The descriptor of each kind as a handle, the same way the standard
// handles are made: descriptor `fd` stands in for standard input meanwhile.
DWORD TypeOf(int fd) {
    const int saved = dup(0);
    dup2(fd, 0);
    const DWORD type = GetFileType(GetStdHandle(STD_INPUT_HANDLE));
    dup2(saved, 0);
    close(saved);
    return type;
}

TEST(GetFileType, OnlyATerminalOrAnotherDeviceIsACharacterDevice) {
    PlatformTest::TempFolder folder;
    int pipeEnds[2];
    int sockets[2];
    ASSERT_EQ(pipe(pipeEnds), 0);
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, sockets), 0);
    const int terminal = posix_openpt(O_RDWR | O_NOCTTY);
    ASSERT_GE(terminal, 0);
    const int devNull = open("/dev/null", O_WRONLY);
    const int devFull = open("/dev/full", O_WRONLY);
    const int file = open((folder.path() + "/f").c_str(), O_CREAT | O_WRONLY, 0644);
    const int dir = open(folder.path().c_str(), O_RDONLY | O_DIRECTORY);

    const struct {
        const char* what;
        int fd;
        bool character;
    } rows[] = {
        {"a terminal", terminal, true},  {"/dev/null", devNull, true},
        {"/dev/full", devFull, true},    {"a pipe", pipeEnds[1], false},
        {"a socket", sockets[0], false}, {"a file", file, false},
        {"a folder", dir, false},
    };
    for (const auto& row : rows)
        EXPECT_EQ(TypeOf(row.fd) == FILE_TYPE_CHAR, row.character) << row.what;

    for (int fd :
         {pipeEnds[0], pipeEnds[1], sockets[0], sockets[1], terminal, devNull, devFull, file, dir})
        close(fd);

    // A handle that is not open is no character device either.
    const int saved = dup(0);
    close(0);
    const DWORD typeOfClosed = GetFileType(GetStdHandle(STD_INPUT_HANDLE));
    dup2(saved, 0);
    close(saved);
    EXPECT_NE(typeOfClosed, static_cast<DWORD>(FILE_TYPE_CHAR));
    EXPECT_NE(GetFileType(INVALID_HANDLE_VALUE), static_cast<DWORD>(FILE_TYPE_CHAR));
}

}  // namespace
