// The program path that the kernel handed to the process at its start.
#pragma once

namespace platform {

// True for an absolute path without empty, "." or ".." components: such a
// path, as exec was given it, names the program file with the same bytes
// as the link /proc/self/exe, unless a folder on it is a symbolic link.
bool IsPlainAbsolutePath(const char* path);

}  // namespace platform
