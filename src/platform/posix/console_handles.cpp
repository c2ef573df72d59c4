// GetStdHandle and GetFileType: the standard handles are descriptors 0, 1
// and 2, and a handle's type follows what the descriptor is open on.
#include <sys/stat.h>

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

DWORD WINAPI GetFileType(HANDLE file) {
    struct stat status;
    if (fstat(platform::DescriptorFromHandle(file), &status) != 0) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FILE_TYPE_UNKNOWN;
    }
    // A terminal, /dev/null and the like are character devices; pipes,
    // FIFOs and sockets are pipes; files, folders and block devices count
    // as disk.
    if (S_ISCHR(status.st_mode)) return FILE_TYPE_CHAR;
    if (S_ISFIFO(status.st_mode) || S_ISSOCK(status.st_mode)) return FILE_TYPE_PIPE;
    return FILE_TYPE_DISK;
}
