// GetStdHandle and GetFileType on the kinds of descriptors a tool meets.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

#include "platform/kernel32.h"
#include "platform/posix/handle_encoding.h"
#include "temp_folder.h"

namespace {

TEST(GetStdHandle, GivesDistinctValidHandlesForDescriptorsZeroToTwo) {
    const DWORD which[] = {STD_INPUT_HANDLE, STD_OUTPUT_HANDLE, STD_ERROR_HANDLE};
    for (int fd = 0; fd < 3; ++fd) {
        HANDLE handle = GetStdHandle(which[fd]);
        EXPECT_NE(handle, nullptr);
        EXPECT_NE(handle, INVALID_HANDLE_VALUE);
        EXPECT_EQ(DescriptorFromHandle(handle), fd);
    }
    EXPECT_EQ(GetStdHandle(7), INVALID_HANDLE_VALUE);
    EXPECT_EQ(DescriptorFromHandle(nullptr), -1);
    EXPECT_EQ(DescriptorFromHandle(INVALID_HANDLE_VALUE), -1);
}

TEST(GetFileType, TellsCharacterDevicesPipesAndDisks) {
    PlatformTest::TempFolder folder;
    int pipeEnds[2];
    int sockets[2];
    ASSERT_EQ(pipe(pipeEnds), 0);
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, sockets), 0);
    int devNull = open("/dev/null", O_WRONLY);
    int devFull = open("/dev/full", O_WRONLY);
    int file = open((folder.path() + "/f").c_str(), O_CREAT | O_WRONLY, 0644);
    int dir = open(folder.path().c_str(), O_RDONLY | O_DIRECTORY);
    int closed = dup(devNull);
    close(closed);

    struct Row {
        const char* what;
        int fd;
        DWORD type;
    } const rows[] = {
        {"/dev/null", devNull, FILE_TYPE_CHAR}, {"/dev/full", devFull, FILE_TYPE_CHAR},
        {"pipe", pipeEnds[1], FILE_TYPE_PIPE},  {"socket", sockets[0], FILE_TYPE_PIPE},
        {"file", file, FILE_TYPE_DISK},         {"folder", dir, FILE_TYPE_DISK},
    };
    for (const Row& row : rows)
        EXPECT_EQ(GetFileType(HandleFromDescriptor(row.fd)), row.type) << row.what;

    SetLastError(0);
    EXPECT_EQ(GetFileType(HandleFromDescriptor(closed)), static_cast<DWORD>(FILE_TYPE_UNKNOWN));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
    SetLastError(0);
    EXPECT_EQ(GetFileType(INVALID_HANDLE_VALUE), static_cast<DWORD>(FILE_TYPE_UNKNOWN));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));

    for (int fd : {pipeEnds[0], pipeEnds[1], sockets[0], sockets[1], devNull, devFull, file, dir})
        close(fd);
}

}  // namespace
