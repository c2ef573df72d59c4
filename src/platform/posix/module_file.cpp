// GetModuleFileNameA: the path of the running program's file, under the
// buffer rules of Windows.
#include <climits>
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

// A path put together in the caller's buffer: what does not fit is left
// out, but counted, so that the end knows whether all of it fitted.
struct PathInBuffer {
    LPSTR fileName;
    DWORD size;
    DWORD length;
};

void Put(PathInBuffer& path, const char* text) {
    for (; *text != '\0'; ++text, ++path.length)
        if (path.length < path.size) path.fileName[path.length] = *text;
}

DWORD Finish(const PathInBuffer& path) {
    if (path.length >= path.size) return Cut(path.fileName, path.size);
    path.fileName[path.length] = '\0';
    SetLastError(ERROR_SUCCESS);
    return path.length;
}

// The working directory and a slash (the root is one already); false when
// there is none to have. Out of line, so that the usual run, which starts
// by an absolute path, does not reach the page of stack below this buffer.
[[gnu::noinline]] bool PutWorkingDirectory(PathInBuffer& path) {
    char folder[PATH_MAX];
    if (getcwd(folder, sizeof folder) == nullptr) return false;
    Put(path, folder);
    if (folder[1] != '\0') Put(path, "/");
    return true;
}

bool StartsWith(const char* text, const char* start) {
    for (; *start != '\0'; ++text, ++start)
        if (*text != *start) return false;
    return true;
}

// The kernel's link to the program file: its resolved path, one system
// call. It is read straight into the buffer: a target that fills the
// buffer does not fit.
DWORD ReadProgramLink(LPSTR fileName, DWORD size) {
    if (size == 0) return Cut(fileName, size);  // readlink refuses a size of 0
    const ssize_t read = readlink("/proc/self/exe", fileName, size);
    if (read < 0) {
        SetLastError(ERROR_GEN_FAILURE);
        return 0;
    }
    return Finish({fileName, size, static_cast<DWORD>(read)});
}

}  // namespace

DWORD WINAPI GetModuleFileNameA(HMODULE module, LPSTR fileName, DWORD size) {
    // The program is the only module there is.
    if (module != nullptr) {
        SetLastError(ERROR_MOD_NOT_FOUND);
        return 0;
    }
    // The path that exec was given, which the kernel leaves in the
    // process's memory, costs no system call: absolute for a start through
    // PATH, as typed for a start by ./mkkonv, the link's own path for a
    // start through a symbolic link, which is a full path of the program
    // file too. fexecve gives only /dev/fd/N, a descriptor that may be
    // closed by now; then the kernel's link to the file is read.
    const char* started = reinterpret_cast<const char*>(getauxval(AT_EXECFN));
    if (started == nullptr || StartsWith(started, "/dev/fd/"))
        return ReadProgramLink(fileName, size);
    PathInBuffer path = {fileName, size, 0};
    if (started[0] != '/') {
        // A working directory too long for a path has no name to join to.
        if (!PutWorkingDirectory(path)) return ReadProgramLink(fileName, size);
        // ./mkkonv is the folder's mkkonv, without a ./ in its path.
        while (started[0] == '.' && started[1] == '/') started += 2;
    }
    Put(path, started);
    return Finish(path);
}
