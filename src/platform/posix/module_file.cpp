// GetModuleFileNameA: the path of the running program's file, under the
// buffer rules of Windows.
#include "module_file.h"

#include <cstring>
#include <sys/auxv.h>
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

namespace platform {

bool IsPlainAbsolutePath(const char* path) {
    if (path[0] != '/') return false;
    // Each component starts after a slash; look at its first bytes.
    for (const char* p = path; *p; ++p) {
        if (*p != '/') continue;
        const char* name = p + 1;
        if (*name == '/' || *name == '\0') return false;
        if (name[0] == '.' && (name[1] == '/' || name[1] == '\0')) return false;
        if (name[0] == '.' && name[1] == '.' && (name[2] == '/' || name[2] == '\0')) return false;
    }
    return true;
}

}  // namespace platform

DWORD WINAPI GetModuleFileNameA(HMODULE module, LPSTR fileName, DWORD size) {
    // The program is the only module there is.
    if (module != nullptr) {
        SetLastError(ERROR_MOD_NOT_FOUND);
        return 0;
    }
    if (size == 0) return Cut(fileName, size);  // readlink refuses a size of 0
    // The path that exec was given lies in the process's own memory; the
    // link in /proc costs the dearest system call of a run (about 20 us, 4
    // to 5 % of a conversion run), so it is read only when that path is
    // relative or takes a detour. It is read straight into the buffer: a
    // target that fills the buffer does not fit.
    const char* given = reinterpret_cast<const char*>(getauxval(AT_EXECFN));
    DWORD length;
    if (given != nullptr && platform::IsPlainAbsolutePath(given)) {
        length = static_cast<DWORD>(std::strlen(given));
        std::memcpy(fileName, given, length < size ? length : size);
    } else {
        const ssize_t read = readlink("/proc/self/exe", fileName, size);
        if (read < 0) {
            SetLastError(ERROR_GEN_FAILURE);
            return 0;
        }
        length = static_cast<DWORD>(read);
    }
    if (length >= size) return Cut(fileName, size);
    fileName[length] = '\0';
    SetLastError(ERROR_SUCCESS);
    return length;
}
