// The Windows code of each errno the file functions meet: what the tool's
// failure report then names.
#include <gtest/gtest.h>

#include <cerrno>

#include "platform/posix/errno_mapping.h"

namespace {

TEST(WindowsErrorFromErrno, EachErrnoItsWindowsCode) {
    const struct {
        int error;
        DWORD code;
    } rows[] = {
        {0, ERROR_SUCCESS},
        {ENOENT, ERROR_PATH_NOT_FOUND},
        {ENOTDIR, ERROR_PATH_NOT_FOUND},
        {EACCES, ERROR_ACCESS_DENIED},
        {EPERM, ERROR_ACCESS_DENIED},
        {EISDIR, ERROR_ACCESS_DENIED},
        {EROFS, ERROR_WRITE_PROTECT},
        {ENOSPC, ERROR_DISK_FULL},
        {EDQUOT, ERROR_DISK_FULL},
        {EMFILE, ERROR_TOO_MANY_OPEN_FILES},
        {ENFILE, ERROR_TOO_MANY_OPEN_FILES},
        {ENAMETOOLONG, ERROR_FILENAME_EXCED_RANGE},
        {EBADF, ERROR_INVALID_HANDLE},
        {ENOMEM, ERROR_NOT_ENOUGH_MEMORY},
        {EEXIST, ERROR_FILE_EXISTS},
        {ETXTBSY, ERROR_SHARING_VIOLATION},
        {EBUSY, ERROR_SHARING_VIOLATION},
        {EWOULDBLOCK, ERROR_SHARING_VIOLATION},
        {ELOOP, ERROR_CANT_RESOLVE_FILENAME},
        {EPIPE, ERROR_NO_DATA},
        {EIO, ERROR_WRITE_FAULT},
        {ENXIO, ERROR_NOT_READY},
        {ENODEV, ERROR_NOT_READY},
        {ENOMEDIUM, ERROR_NOT_READY},
        {EFBIG, ERROR_FILE_TOO_LARGE},
        {EINVAL, ERROR_INVALID_PARAMETER},
        {ENOTSUP, ERROR_NOT_SUPPORTED},
        {EINTR, ERROR_GEN_FAILURE},  // and every other errno
        {ECONNRESET, ERROR_GEN_FAILURE},
    };
    for (const auto& row : rows) EXPECT_EQ(WindowsErrorFromErrno(row.error), row.code) << row.error;
}

}  // namespace
