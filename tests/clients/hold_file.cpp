// hold_file.exe PATH ACCESS SHARE READY RELEASE
//
// Opens the existing file PATH with ACCESS ("r", "w" or "rw") and the share
// mode SHARE ("0" for none, or any of the letters r, w and d for read,
// write and delete sharing), creates the file READY once the handle is
// held, and keeps the handle until the file RELEASE appears (60 s at most).
// Exit status: 0 after a release, 1 when the open failed (its error code on
// standard error), 2 on a bad argument or a timeout.
#include <windows.h>

#include <cstdio>
#include <cstring>

namespace {

bool Has(const char* letters, char letter) { return std::strchr(letters, letter) != nullptr; }

}  // namespace

int main(int argc, char** argv) {
    if (argc != 6) {
        std::fprintf(stderr, "usage: hold_file PATH ACCESS SHARE READY RELEASE\n");
        return 2;
    }
    DWORD access = 0;
    if (Has(argv[2], 'r')) access |= GENERIC_READ;
    if (Has(argv[2], 'w')) access |= GENERIC_WRITE;
    DWORD share = 0;
    if (Has(argv[3], 'r')) share |= FILE_SHARE_READ;
    if (Has(argv[3], 'w')) share |= FILE_SHARE_WRITE;
    if (Has(argv[3], 'd')) share |= FILE_SHARE_DELETE;
    if (access == 0) return 2;

    HANDLE held =
        CreateFileA(argv[1], access, share, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (held == INVALID_HANDLE_VALUE) {
        std::fprintf(stderr, "hold_file: opening %s failed, error %lu\n", argv[1],
                     static_cast<unsigned long>(GetLastError()));
        return 1;
    }
    HANDLE ready = CreateFileA(argv[4], GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                               FILE_ATTRIBUTE_NORMAL, nullptr);
    if (ready == INVALID_HANDLE_VALUE) return 2;
    CloseHandle(ready);

    for (int waited = 0; GetFileAttributesA(argv[5]) == INVALID_FILE_ATTRIBUTES; waited += 10) {
        if (waited >= 60000) return 2;
        Sleep(10);
    }
    CloseHandle(held);
    return 0;
}
