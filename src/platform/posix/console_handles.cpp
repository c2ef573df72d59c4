// GetStdHandle and GetFileType: the standard handles are descriptors 0, 1
// and 2, and a handle's type follows what the descriptor is open on.
#include <sys/stat.h>

#include "created_files.h"
#include "handle_encoding.h"
#include "kernel32_declarations.h"

HANDLE WINAPI GetStdHandle(DWORD stdHandle) {
    switch (stdHandle) {
    case STD_INPUT_HANDLE: return platform::HandleFromDescriptor(0);
    case STD_OUTPUT_HANDLE: return platform::HandleFromDescriptor(1);
    case STD_ERROR_HANDLE: return platform::HandleFromDescriptor(2);
    default:
        SetLastError(ERROR_INVALID_HANDLE);
        return INVALID_HANDLE_VALUE;
    }
}

namespace platform {

DWORD FileTypeFromMode(mode_t mode) {
    // A terminal, /dev/null and the like are character devices; pipes,
    // FIFOs and sockets are pipes; files, folders and block devices count
    // as disk.
    if (S_ISCHR(mode)) return FILE_TYPE_CHAR;
    if (S_ISFIFO(mode) || S_ISSOCK(mode)) return FILE_TYPE_PIPE;
    return FILE_TYPE_DISK;
}

}  // namespace platform

DWORD WINAPI GetFileType(HANDLE file) {
    int fd = platform::DescriptorFromHandle(file);
    // A file that CreateFileA opened has the type it had then.
    if (DWORD known = platform::CreatedFileType(fd)) return known;
    struct stat status;
    if (fd < 0 || fstat(fd, &status) != 0) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FILE_TYPE_UNKNOWN;
    }
    return platform::FileTypeFromMode(status.st_mode);
}
