// Which descriptors CreateFileA opened, so that the file-write test hooks
// can tell a file from a standard handle, and the type each one has.
#pragma once

#include <sys/types.h>

#include "kernel32_declarations.h"

namespace platform {

bool IsCreatedFile(int fd);

// FILE_TYPE_UNKNOWN for a descriptor that CreateFileA did not open.
DWORD CreatedFileType(int fd);

// The GetFileType value of a descriptor open on something of this mode.
DWORD FileTypeFromMode(mode_t mode);

}  // namespace platform
