// CreateFileA and CloseHandle on Linux files, with the sharing rule of
// Windows made from advisory locks: a file opened without sharing holds an
// exclusive lock until it is closed, and is truncated only once the lock is
// held, so a second opener fails and leaves the content alone.
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "created_files.h"
#include "drive_paths.h"
#include "errno_mapping.h"
#include "handle_encoding.h"
#include "kernel32_declarations.h"

namespace {

// Per descriptor number, grown on demand: 0 when CreateFileA did not open
// it, otherwise its file type, which cannot change while it stays open.
unsigned char* createdFlags = nullptr;
int createdCapacity = 0;

void MarkCreated(int fd, DWORD fileType) {
    const bool created = fileType != FILE_TYPE_UNKNOWN;
    if (fd >= createdCapacity) {
        if (!created) return;
        int capacity = createdCapacity ? createdCapacity : 64;
        while (capacity <= fd) capacity *= 2;
        void* grown = std::realloc(createdFlags, static_cast<std::size_t>(capacity));
        if (!grown) return;  // GetFileType then asks the file system
        createdFlags = static_cast<unsigned char*>(grown);
        std::memset(createdFlags + createdCapacity, 0, static_cast<std::size_t>(capacity - createdCapacity));
        createdCapacity = capacity;
    }
    createdFlags[fd] = static_cast<unsigned char>(fileType);
}

HANDLE Fail(DWORD code) {
    SetLastError(code);
    return INVALID_HANDLE_VALUE;
}

// ENOENT means a missing folder when the disposition creates files; when it
// only opens, the folder may be there and the file missing.
DWORD OpenError(int error, const char* path, bool creates) {
    if (error != ENOENT || creates) return platform::WindowsErrorFromErrno(error);
    const char* slash = std::strrchr(path, '/');
    if (!slash) return ERROR_FILE_NOT_FOUND;
    std::size_t length = static_cast<std::size_t>(slash - path);
    char* folder = static_cast<char*>(std::malloc(length + 2));
    if (!folder) return ERROR_NOT_ENOUGH_MEMORY;
    std::memcpy(folder, path, length);
    folder[length] = '\0';
    if (length == 0) std::strcpy(folder, "/");
    struct stat status;
    bool folderExists = stat(folder, &status) == 0 && S_ISDIR(status.st_mode);
    std::free(folder);
    return folderExists ? ERROR_FILE_NOT_FOUND : ERROR_PATH_NOT_FOUND;
}

// Moves a descriptor to a number of at least 3, so that a file handle never
// equals a standard handle, even while 0, 1 or 2 are closed. One that is
// there already stays: the open gave it the close-on-exec flag it needs.
int AboveStandardDescriptors(int fd, bool inheritable) {
    if (fd >= 3) return fd;
    int moved = fcntl(fd, inheritable ? F_DUPFD : F_DUPFD_CLOEXEC, 3);
    int error = errno;
    close(fd);
    errno = error;
    return moved;
}

}  // namespace

namespace platform {

DWORD CreatedFileType(int fd) {
    return fd >= 0 && fd < createdCapacity ? createdFlags[fd] : FILE_TYPE_UNKNOWN;
}

}  // namespace platform

HANDLE WINAPI CreateFileA(LPCSTR fileName, DWORD desiredAccess, DWORD shareMode,
                          LPSECURITY_ATTRIBUTES securityAttributes, DWORD creationDisposition,
                          DWORD flagsAndAttributes, HANDLE templateFile) {
    (void)flagsAndAttributes;
    (void)templateFile;
    if (!fileName) return Fail(ERROR_INVALID_PARAMETER);

    int flags;
    bool writes = (desiredAccess & GENERIC_WRITE) != 0;
    if (writes && (desiredAccess & GENERIC_READ))
        flags = O_RDWR;
    else
        flags = writes ? O_WRONLY : O_RDONLY;

    bool creates = false;
    bool truncates = false;
    switch (creationDisposition) {
    case CREATE_NEW: flags |= O_CREAT | O_EXCL; creates = true; break;
    case CREATE_ALWAYS: flags |= O_CREAT; creates = true; truncates = true; break;
    case OPEN_EXISTING: break;
    case OPEN_ALWAYS: flags |= O_CREAT; creates = true; break;
    case TRUNCATE_EXISTING:
        if (!writes) return Fail(ERROR_INVALID_PARAMETER);
        truncates = true;
        break;
    default: return Fail(ERROR_INVALID_PARAMETER);
    }
    // Never O_TRUNC: the content may only go once the lock is held.
    bool inheritable = securityAttributes && securityAttributes->bInheritHandle;
    flags |= O_NOCTTY | (inheritable ? 0 : O_CLOEXEC);

    char* path = platform::HostPathFromWindowsName(fileName);
    if (!path) return Fail(ERROR_NOT_ENOUGH_MEMORY);
    int fd;
    do {
        fd = open(path, flags, 0666);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) {
        DWORD code = OpenError(errno, path, creates);
        std::free(path);
        return Fail(code);
    }
    std::free(path);

    fd = AboveStandardDescriptors(fd, inheritable);
    if (fd < 0) return Fail(platform::WindowsErrorFromErrno(errno));

    // Without sharing the lock is exclusive; any sharing allows other
    // sharers in but still keeps out an opener that shares nothing.
    int lock = (shareMode == 0 ? LOCK_EX : LOCK_SH) | LOCK_NB;
    int locked;
    do {
        locked = flock(fd, lock);
    } while (locked != 0 && errno == EINTR);
    if (locked != 0 && errno == EWOULDBLOCK) {
        close(fd);
        return Fail(ERROR_SHARING_VIOLATION);
    }
    // A file system without locks (ENOLCK, EINVAL) still lets the file be
    // written, as it would be on a Windows share without locking.

    // Truncation first, and nothing more when it succeeds: only a regular
    // file can be truncated, so that alone gives the type that GetFileType
    // answers later. When it fails, the one fstat of the file decides whether
    // that is an error: a file that is no regular file, or an empty one, has
    // nothing to truncate.
    if (truncates) {
        int truncated;
        do {
            truncated = ftruncate(fd, 0);
        } while (truncated != 0 && errno == EINTR);
        if (truncated == 0) {
            MarkCreated(fd, FILE_TYPE_DISK);
            SetLastError(ERROR_SUCCESS);
            return platform::HandleFromDescriptor(fd);
        }
    }
    const int truncateError = errno;
    struct stat status;
    const bool known = fstat(fd, &status) == 0;
    if (truncates && known && S_ISREG(status.st_mode) && status.st_size != 0) {
        DWORD code = platform::WindowsErrorFromErrno(truncateError);
        close(fd);
        return Fail(code);
    }

    MarkCreated(fd, known ? platform::FileTypeFromMode(status.st_mode) : FILE_TYPE_DISK);
    SetLastError(ERROR_SUCCESS);
    return platform::HandleFromDescriptor(fd);
}

BOOL WINAPI CloseHandle(HANDLE object) {
    int fd = platform::DescriptorFromHandle(object);
    if (fd < 0) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    MarkCreated(fd, FILE_TYPE_UNKNOWN);
    // Linux releases the descriptor even when close reports EINTR, so no retry.
    if (close(fd) != 0 && errno == EBADF) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    return TRUE;
}
