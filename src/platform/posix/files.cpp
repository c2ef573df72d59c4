// CreateFileA and CloseHandle on Linux files, for the one open the tool
// makes: write access, no sharing, an inheritable handle, and an existing
// file truncated. The sharing rule of Windows is made from an advisory
// lock: the file holds an exclusive lock until it is closed, and is
// truncated only once the lock is held, so a second opener fails and leaves
// the content alone.
#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "drive_paths.h"
#include "errno_mapping.h"
#include "handle_encoding.h"
#include "kernel32_declarations.h"

namespace {

HANDLE Fail(DWORD code) {
    SetLastError(code);
    return INVALID_HANDLE_VALUE;
}

// A non-blocking open for writing answers ENXIO for a FIFO that nobody
// reads; Windows calls a pipe with no process on the other end
// ERROR_PIPE_NOT_CONNECTED. ENXIO from anything else (a socket, a device
// without its driver) stays the mapping's ERROR_NOT_READY. Only this
// failure pays for the stat.
DWORD OpenError(int error, const char* path) {
    if (error == ENXIO) {
        struct stat status;
        if (stat(path, &status) == 0 && S_ISFIFO(status.st_mode)) return ERROR_PIPE_NOT_CONNECTED;
    }
    return platform::WindowsErrorFromErrno(error);
}

// Moves a descriptor to a number of at least 3, so that a file handle never
// equals a standard handle, even while 0, 1 or 2 are closed; the copy
// stays inheritable, as the tool asks.
int AboveStandardDescriptors(int fd) {
    if (fd >= 3) return fd;
    int moved = fcntl(fd, F_DUPFD, 3);
    int error = errno;
    close(fd);
    errno = error;
    return moved;
}

}  // namespace

HANDLE WINAPI CreateFileA(LPCSTR fileName, DWORD desiredAccess, DWORD shareMode,
                          LPSECURITY_ATTRIBUTES securityAttributes, DWORD creationDisposition,
                          DWORD flagsAndAttributes, HANDLE templateFile) {
    (void)desiredAccess;
    (void)shareMode;
    (void)securityAttributes;
    (void)creationDisposition;
    (void)flagsAndAttributes;
    (void)templateFile;

    char* path = platform::HostPathFromWindowsName(fileName);
    if (!path) return Fail(ERROR_NOT_ENOUGH_MEMORY);
    // O_NONBLOCK: the open never waits, as CreateFileA does not. A FIFO
    // that nobody reads fails at once instead of waiting for a reader.
    // Never O_TRUNC: the content may only go once the lock is held. No
    // O_CLOEXEC: the handle is inheritable. No retry on EINTR, here or at
    // the truncation: neither call waits (the open is non-blocking, and a
    // truncation to nothing of a local file is done at once), and a signal
    // interrupts a call only when its handler returns, which the tool's
    // never do.
    int fd = open(path, O_WRONLY | O_CREAT | O_NOCTTY | O_NONBLOCK, 0666);
    if (fd < 0) {
        DWORD code = OpenError(errno, path);
        std::free(path);
        return Fail(code);
    }
    std::free(path);

    fd = AboveStandardDescriptors(fd);
    if (fd < 0) return Fail(platform::WindowsErrorFromErrno(errno));

    // With LOCK_NB a lock held elsewhere is refused at once. A file
    // system without locks (ENOLCK, EINVAL) still lets the file be written,
    // as a Windows share without locking would.
    if (flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK) {
        close(fd);
        return Fail(ERROR_SHARING_VIOLATION);
    }

    // Truncation first, and nothing more when it succeeds: only a regular
    // file can be truncated, and there O_NONBLOCK may stay, since Linux
    // ignores the flag in reads and writes of regular files (at the open it
    // only made a lease held by another process refuse us at once, as a
    // sharing violation, instead of waiting for it). When the truncation
    // fails, one fstat decides: a regular file reports the error; a file
    // that is not regular (a FIFO with a reader, a device) has nothing to
    // truncate and gets its blocking writes back, so that WriteFile waits
    // in write as a Windows handle does.
    if (ftruncate(fd, 0) != 0) {
        const int truncateError = errno;
        struct stat status;
        if (fstat(fd, &status) == 0 && S_ISREG(status.st_mode)) {
            close(fd);
            return Fail(platform::WindowsErrorFromErrno(truncateError));
        }
        fcntl(fd, F_SETFL, 0);  // of the flags F_SETFL sets, only O_NONBLOCK was on
    }
    return platform::HandleFromDescriptor(fd);
}

BOOL WINAPI CloseHandle(HANDLE object) {
    // Linux releases the descriptor even when close reports an error, so
    // no retry.
    if (close(platform::DescriptorFromHandle(object)) != 0) {
        SetLastError(platform::WindowsErrorFromErrno(errno));
        return FALSE;
    }
    return TRUE;
}
