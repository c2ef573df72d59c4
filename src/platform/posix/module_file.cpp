// GetModuleFileNameA: the path of the running program's file, under the
// buffer rules of Windows.
#include <cerrno>
#include <cstdlib>
#include <cstring>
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

DWORD WINAPI GetModuleFileNameA(HMODULE module, LPSTR fileName, DWORD size) {
    // The program is the only module there is.
    if (module != nullptr) {
        SetLastError(ERROR_MOD_NOT_FOUND);
        return 0;
    }
    char* path = ReadProgramPath();
    if (!path) {
        SetLastError(errno == ENOMEM ? ERROR_NOT_ENOUGH_MEMORY : ERROR_GEN_FAILURE);
        return 0;
    }
    DWORD length = static_cast<DWORD>(std::strlen(path));
    DWORD result;
    if (length < size) {
        std::memcpy(fileName, path, length + 1);
        result = length;
        SetLastError(ERROR_SUCCESS);
    } else {
        // Too small: as much as fits, still zero-terminated, and the size
        // itself as the result.
        if (size > 0) {
            std::memcpy(fileName, path, size - 1);
            fileName[size - 1] = '\0';
        }
        result = size;
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
    }
    std::free(path);
    return result;
}
