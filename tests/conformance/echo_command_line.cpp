// Writes the command line it received, byte for byte and nothing else, to
// standard output, and exits 0. The harness checks itself with it: the
// Windows build is started through the launcher under Wine, the Linux build
// goes through the POSIX layer's command-line joining and its exact
// command-line hook.
//
// With ECHO_REPORT_ADDRESS set in the environment it adds CR LF, "at " and
// an address inside main as 0x and eight hex digits, as failure reports
// print them, so that the harness can try its address matching and
// symbolizing on a real binary.
#include <cstdlib>

#include "platform/kernel32.h"
#if !defined(_WIN32)
#include "test_hooks.h"
#endif

static bool WriteAll(HANDLE out, const char* bytes, DWORD length) {
    DWORD done = 0;
    while (done < length) {
        DWORD written = 0;
        if (!WriteFile(out, bytes + done, length - done, &written, nullptr) || written == 0)
            return false;
        done += written;
    }
    return true;
}

int main(int argc, char** argv) {
#if defined(_WIN32)
    (void)argc;
    (void)argv;
#else
    PlatformStart(argc, argv);
#endif
    const char* line = GetCommandLineA();
    DWORD length = 0;
    while (line[length] != '\0') ++length;

    HANDLE out = GetStdHandle(STD_OUTPUT_HANDLE);
    if (!WriteAll(out, line, length)) return 1;

    if (std::getenv("ECHO_REPORT_ADDRESS") != nullptr) {
    inside_main:
        // A label's address lies inside the function for certain.
        unsigned long address = reinterpret_cast<unsigned long>(&&inside_main);
        char text[] = "\r\nat 0x00000000";
        for (int digit = 0; digit < 8; ++digit)
            text[sizeof text - 2 - digit] = "0123456789ABCDEF"[(address >> (4 * digit)) & 15];
        if (!WriteAll(out, text, sizeof text - 1)) return 1;
    }
    return 0;
}
