// Which descriptors CreateFileA opened, and the type each one has, which
// GetFileType answers without asking the file system again.
#pragma once

#include <sys/types.h>

#include "kernel32_declarations.h"

namespace platform {

// FILE_TYPE_UNKNOWN for a descriptor that CreateFileA did not open.
DWORD CreatedFileType(int fd);

// The GetFileType value of a descriptor open on something of this mode.
DWORD FileTypeFromMode(mode_t mode);

}  // namespace platform
