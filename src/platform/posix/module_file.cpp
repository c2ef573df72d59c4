// GetModuleFileNameA: the path of the running program's file, under the
// buffer rules of Windows.
#include "module_file.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <sys/auxv.h>
#include <unistd.h>

#include "kernel32_declarations.h"

namespace {

// The target of /proc/self/exe in a malloc'd string, or nullptr. The link
// has no length limit of its own, so the buffer grows until it holds it.
char* ReadProgramPath() {
    std::size_t capacity = 256;
    for (;;) {
        char* buffer = static_cast<char*>(std::malloc(capacity));
        if (!buffer) return nullptr;
        ssize_t length = readlink("/proc/self/exe", buffer, capacity);
        if (length < 0) {
            std::free(buffer);
            return nullptr;
        }
        if (static_cast<std::size_t>(length) < capacity) {
            buffer[length] = '\0';
            return buffer;
        }
        std::free(buffer);
        capacity *= 2;
    }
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
    // The path that exec was given lies in the process's own memory; the
    // link in /proc costs the dearest system call of a run (about 20 us, 4
    // to 5 % of a conversion run), so it is read only when that path is
    // relative or takes a detour.
    const char* given = reinterpret_cast<const char*>(getauxval(AT_EXECFN));
    char* path = nullptr;
    if (given == nullptr || !platform::IsPlainAbsolutePath(given)) {
        path = ReadProgramPath();
        if (!path) {
            SetLastError(errno == ENOMEM ? ERROR_NOT_ENOUGH_MEMORY : ERROR_GEN_FAILURE);
            return 0;
        }
        given = path;
    }
    DWORD length = static_cast<DWORD>(std::strlen(given));
    DWORD result;
    if (length < size) {
        std::memcpy(fileName, given, length + 1);
        result = length;
        SetLastError(ERROR_SUCCESS);
    } else {
        // Too small: as much as fits, still zero-terminated, and the size
        // itself as the result.
        if (size > 0) {
            std::memcpy(fileName, given, size - 1);
            fileName[size - 1] = '\0';
        }
        result = size;
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
    }
    std::free(path);
    return result;
}
