// GetModuleFileNameA: the path of the running program's file, under the
// buffer rules of Windows.
#include <unistd.h>

#include "kernel32_declarations.h"

namespace {

// Too small: as much as fits, still zero-terminated, and the size itself
// as the result.
DWORD Cut(LPSTR fileName, DWORD size) {
    if (size > 0) fileName[size - 1] = '\0';
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return size;
}

}  // namespace

DWORD WINAPI GetModuleFileNameA(HMODULE module, LPSTR fileName, DWORD size) {
    // The program is the only module there is.
    if (module != nullptr) {
        SetLastError(ERROR_MOD_NOT_FOUND);
        return 0;
    }
    if (size == 0) return Cut(fileName, size);  // readlink refuses a size of 0
    // The kernel's link to the program file holds the file's resolved path,
    // the same however the program was started: by a symbolic link, by a
    // relative path, by a descriptor (where exec itself was given only a
    // /dev/fd/ name). One system call a run. It is read straight into the
    // buffer: a target that fills the buffer does not fit.
    const ssize_t read = readlink("/proc/self/exe", fileName, size);
    if (read < 0) {
        SetLastError(ERROR_GEN_FAILURE);
        return 0;
    }
    const DWORD length = static_cast<DWORD>(read);
    if (length >= size) return Cut(fileName, size);
    fileName[length] = '\0';
    SetLastError(ERROR_SUCCESS);
    return length;
}
