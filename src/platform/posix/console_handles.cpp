// GetStdHandle and GetFileType: the standard handles are descriptors 0, 1
// and 2, and a handle's type follows what the descriptor is open on.
#include <sys/stat.h>

#include "file_types.h"
#include "handle_encoding.h"
#include "kernel32_declarations.h"

OpenedFile LastOpenedFile;

// A terminal, /dev/null and the like are character devices; pipes, FIFOs
// and sockets are pipes; files, folders and block devices count as disk.
DWORD FileTypeFromMode(mode_t mode) {
    if (S_ISCHR(mode)) return FILE_TYPE_CHAR;
    if (S_ISFIFO(mode) || S_ISSOCK(mode)) return FILE_TYPE_PIPE;
    return FILE_TYPE_DISK;
}

HANDLE WINAPI GetStdHandle(DWORD stdHandle) {
    switch (stdHandle) {
    case STD_INPUT_HANDLE: return HandleFromDescriptor(0);
    case STD_OUTPUT_HANDLE: return HandleFromDescriptor(1);
    case STD_ERROR_HANDLE: return HandleFromDescriptor(2);
    default: SetLastError(ERROR_INVALID_HANDLE); return INVALID_HANDLE_VALUE;
    }
}

DWORD WINAPI GetFileType(HANDLE file) {
    const int fd = DescriptorFromHandle(file);
    if (LastOpenedFile.descriptor != 0 && fd == LastOpenedFile.descriptor)
        return FileTypeFromMode(LastOpenedFile.mode);
    struct stat status;
    if (fstat(fd, &status) != 0) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FILE_TYPE_UNKNOWN;
    }
    return FileTypeFromMode(status.st_mode);
}
