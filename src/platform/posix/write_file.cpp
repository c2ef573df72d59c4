// WriteFile: the whole buffer to the descriptor, waiting where Windows
// would block, and the file-write fault hooks.
#include <cerrno>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include "created_files.h"
#include "errno_mapping.h"
#include "handle_encoding.h"
#include "kernel32_declarations.h"
#include "test_hooks.h"

namespace {

enum class WriteFault { None, Fail, Shorten };

WriteFault fault = WriteFault::None;
DWORD faultCode = 0;
long faultCall = 0;      // 0: every call
long fileWriteCalls = 0; // WriteFile calls on created files since the hook was set

void SetFault(WriteFault kind, DWORD code, long call) {
    fault = kind;
    faultCode = code;
    faultCall = call;
    fileWriteCalls = 0;
}

// The fault that applies to this call, counting it when it goes to a file.
WriteFault FaultFor(int fd) {
    if (fault == WriteFault::None || !platform::IsCreatedFile(fd)) return WriteFault::None;
    ++fileWriteCalls;
    if (faultCall != 0 && fileWriteCalls != faultCall) return WriteFault::None;
    return fault;
}

// A descriptor left non-blocking by whoever started us would fail with
// EAGAIN where a Windows handle blocks; wait until it takes more.
void WaitUntilWritable(int fd) {
    pollfd entry = {fd, POLLOUT, 0};
    while (poll(&entry, 1, -1) < 0 && errno == EINTR) {
    }
}

// EBADF from an open descriptor means it is not open for writing, which
// Windows calls access denied.
bool IsOpen(int fd) {
    return fcntl(fd, F_GETFD) != -1;
}

}  // namespace

void PlatformFailFileWrites(DWORD code, long call) {
    SetFault(code == 0 ? WriteFault::None : WriteFault::Fail, code, call);
}

void PlatformShortenFileWrites(long call) {
    SetFault(WriteFault::Shorten, 0, call);
}

BOOL WINAPI WriteFile(HANDLE file, LPCVOID buffer, DWORD bytesToWrite, LPDWORD bytesWritten,
                      LPOVERLAPPED overlapped) {
    DWORD dummy;
    if (!bytesWritten) bytesWritten = &dummy;
    *bytesWritten = 0;

    int fd = platform::DescriptorFromHandle(file);
    if (fd < 0) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    if (overlapped) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }

    switch (FaultFor(fd)) {
    case WriteFault::Fail:
        SetLastError(faultCode);
        return FALSE;
    case WriteFault::Shorten: bytesToWrite /= 2; break;
    case WriteFault::None: break;
    }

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
        DWORD code = platform::WindowsErrorFromErrno(error);
        if (error == EBADF && IsOpen(fd)) code = ERROR_ACCESS_DENIED;
        *bytesWritten = done;
        SetLastError(code);
        return FALSE;
    } while (done < bytesToWrite);

    *bytesWritten = done;
    return TRUE;
}
