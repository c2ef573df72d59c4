// WriteFile: the whole buffer to the descriptor, waiting where Windows
// would block.
#include <cerrno>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include "errno_mapping.h"
#include "handle_encoding.h"
#include "kernel32_declarations.h"

namespace {

// A descriptor left non-blocking by whoever started us would fail with
// EAGAIN where a Windows handle blocks; wait until it takes more. A wait
// that ends early for any reason only means one more try of the write.
void WaitUntilWritable(int fd) {
    pollfd entry = {fd, POLLOUT, 0};
    poll(&entry, 1, -1);
}

// EBADF from an open descriptor means it is not open for writing, which
// Windows calls access denied.
bool IsOpen(int fd) { return fcntl(fd, F_GETFD) != -1; }

}  // namespace

BOOL WINAPI WriteFile(HANDLE file, LPCVOID buffer, DWORD bytesToWrite, LPDWORD bytesWritten,
                      LPOVERLAPPED overlapped) {
    (void)overlapped;
    // NULL and INVALID_HANDLE_VALUE give descriptor -1, which write refuses
    // with EBADF like any descriptor that is not open.
    const int fd = DescriptorFromHandle(file);
    const char* data = static_cast<const char*>(buffer);
    DWORD done = 0;
    // Even a zero-length write goes to the descriptor, so that a closed one
    // or one not open for writing still fails.
    do {
        ssize_t n = write(fd, data + done, bytesToWrite - done);
        if (n >= 0) {
            done += static_cast<DWORD>(n);
            if (n == 0 && bytesToWrite != 0) {
                // No progress and no error: nothing more will fit.
                *bytesWritten = done;
                SetLastError(ERROR_DISK_FULL);
                return FALSE;
            }
            continue;
        }
        if (errno == EINTR) continue;
        if (errno == EAGAIN) {
            WaitUntilWritable(fd);
            continue;
        }
        // The bytes before the error did arrive: report them with the failure.
        int error = errno;
        DWORD code = WindowsErrorFromErrno(error);
        if (error == EBADF && IsOpen(fd)) code = ERROR_ACCESS_DENIED;
        *bytesWritten = done;
        SetLastError(code);
        return FALSE;
    } while (done < bytesToWrite);

    *bytesWritten = done;
    return TRUE;
}
