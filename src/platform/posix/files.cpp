// CreateFileA and CloseHandle on Linux files, for the one open the tool
// makes: write access, no sharing, an inheritable handle, and an existing
// file truncated. The names of a drive path are found as Wine finds them,
// whatever their case. The sharing rule of Windows is made from an
// advisory lock: a regular file holds an exclusive lock until it is
// closed, and is truncated only once the lock is held, so a second opener
// fails and leaves the content alone. A device or a FIFO is not locked: a
// device such as /dev/null is one for the whole machine, so a lock there
// would stand in the way of every other process that locks it while the
// run lasts, and any lock of theirs would fail the run.
#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "drive_paths.h"
#include "errno_mapping.h"
#include "file_types.h"
#include "handle_encoding.h"
#include "kernel32_declarations.h"
#include "name_lookup.h"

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
    return WindowsErrorFromErrno(error);
}

// Moves a descriptor to a number of at least 3, so that a file handle never
// equals a standard handle, even while 0, 1 or 2 are closed; the copy
// stays inheritable, as the tool asks. -1 when there is no such number:
// F_DUPFD answers EMFILE when every one from 3 up to the limit of open
// files is taken, and EINVAL when the limit is 3 or less; both mean that
// no more files can be open.
int AboveStandardDescriptors(int fd) {
    if (fd >= 3) return fd;
    int moved = fcntl(fd, F_DUPFD, 3);
    close(fd);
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

    std::size_t names;
    char* path = HostPathFromWindowsName(fileName, names);
    if (!path) return Fail(ERROR_NOT_ENOUGH_MEMORY);
    // O_NONBLOCK: the open never waits, as CreateFileA does not. A FIFO
    // that nobody reads fails at once instead of waiting for a reader.
    // Never O_TRUNC: the content may only go once the lock is held. No
    // O_CLOEXEC: the handle is inheritable. No retry on EINTR, here or at
    // the truncation: neither call waits (the open is non-blocking, and a
    // truncation to nothing of a local file is done at once), and a signal
    // interrupts a call only when its handler returns, which the tool's
    // never do. The first open creates nothing: only once the name cannot
    // be opened as written (missing, a link to nothing, a loop of links) is
    // it looked for in other cases, and a new file created when none
    // matches. A folder that had to be listed and could not be ends the
    // open: Access denied for one that may not be read.
    const int flags = O_WRONLY | O_NOCTTY | O_NONBLOCK;
    int fd = open(path, flags);
    if (fd < 0 && (errno == ENOENT || errno == ELOOP)) {
        if (const int error = FindNamesAsWine(path, names)) {
            std::free(path);
            return Fail(WindowsErrorFromErrno(error));
        }
        fd = open(path, flags | O_CREAT, 0666);
    }
    if (fd < 0) {
        DWORD code = OpenError(errno, path);
        std::free(path);
        return Fail(code);
    }
    std::free(path);

    fd = AboveStandardDescriptors(fd);
    if (fd < 0) return Fail(ERROR_TOO_MANY_OPEN_FILES);

    struct stat status;
    const bool known = fstat(fd, &status) == 0;
    if (known && S_ISREG(status.st_mode)) {
        // With LOCK_NB a lock held elsewhere is refused at once. A file
        // system without locks (ENOLCK, EINVAL) still lets the file be
        // written, as a Windows share without locking would.
        if (flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK) {
            close(fd);
            return Fail(ERROR_SHARING_VIOLATION);
        }
        // O_NONBLOCK may stay on a regular file: Linux ignores it in reads
        // and writes there (at the open it only made a lease held by
        // another process refuse us at once, as a sharing violation,
        // instead of waiting for it).
        if (ftruncate(fd, 0) != 0) {
            const DWORD code = WindowsErrorFromErrno(errno);
            close(fd);
            return Fail(code);
        }
    } else {
        // A FIFO with a reader or a device (or, should fstat fail, what
        // cannot be told apart from one) has nothing to truncate, and gets
        // its blocking writes back, so that WriteFile waits in write as a
        // Windows handle does.
        fcntl(fd, F_SETFL, 0);  // of the flags F_SETFL sets, only O_NONBLOCK was on
    }
    if (known) LastOpenedFile = {fd, status.st_mode};
    return HandleFromDescriptor(fd);
}

BOOL WINAPI CloseHandle(HANDLE object) {
    const int fd = DescriptorFromHandle(object);
    if (fd == LastOpenedFile.descriptor) LastOpenedFile.descriptor = 0;
    // Linux releases the descriptor even when close reports an error, so
    // no retry.
    if (close(fd) != 0) {
        SetLastError(WindowsErrorFromErrno(errno));
        return FALSE;
    }
    return TRUE;
}
