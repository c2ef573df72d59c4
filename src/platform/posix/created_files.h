// Which descriptors CreateFileA opened, so that the file-write test hooks
// can tell a file from a standard handle.
#pragma once

namespace platform {

bool IsCreatedFile(int fd);

}  // namespace platform
