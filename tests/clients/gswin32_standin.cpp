// gswin32.exe: stands in for the PostScript interpreter that konv.bat
// starts. It writes what it was started with next to itself, into
// <its own path>.record: its own path as GetModuleFileNameA gives it, the
// command line as GetCommandLineA returns it, then each argument as the C
// run-time split it, every item ended by a zero byte. It ends with exit status 42, which the
// command interpreter passes on, so the caller can tell that this program ran.
#include <windows.h>

#include <cstdio>
#include <cstring>

int main(int argc, char** argv) {
    char path[MAX_PATH + 16];
    DWORD length = GetModuleFileNameA(nullptr, path, MAX_PATH);
    if (length == 0 || length >= MAX_PATH) return 1;
    char recordPath[MAX_PATH + 16];
    std::strcpy(recordPath, path);
    std::strcpy(recordPath + length, ".record");
    std::FILE* record = std::fopen(recordPath, "wb");
    if (!record) return 2;
    std::fwrite(path, 1, length + 1, record);
    const char* line = GetCommandLineA();
    std::fwrite(line, 1, std::strlen(line) + 1, record);
    for (int i = 0; i < argc; ++i) std::fwrite(argv[i], 1, std::strlen(argv[i]) + 1, record);
    return std::fclose(record) == 0 ? 42 : 3;
}
