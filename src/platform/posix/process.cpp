// Process start and end: PlatformStart, which prepares the process and
// applies the test hooks named in the environment, and ExitProcess.
#include <cctype>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <unistd.h>

#include "command_line.h"
#include "kernel32_declarations.h"
#include "test_hooks.h"

namespace {

// A whole decimal number, or hexadecimal with 0x; false for anything else.
bool ParseNumber(const char* text, const char* end, unsigned long* value) {
    int base = 10;
    if (end - text > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        text += 2;
        base = 16;
    }
    if (text == end || !std::isxdigit(static_cast<unsigned char>(*text))) return false;
    char* stop = nullptr;
    *value = std::strtoul(text, &stop, base);
    return stop == end;
}

void ApplyGlobalAllocHook(const char* value) {
    const char* end = value + std::strlen(value);
    bool fromThereOn = end > value && end[-1] == '+';
    if (fromThereOn) --end;
    unsigned long request;
    if (!ParseNumber(value, end, &request)) return;
    if (fromThereOn)
        PlatformFailGlobalAllocFrom(static_cast<long>(request));
    else
        PlatformFailGlobalAllocAt(static_cast<long>(request));
}

void ApplyCreateFileHook(const char* value) {
    unsigned long code;
    if (ParseNumber(value, value + std::strlen(value), &code)) PlatformFailCreateFile(code);
}

// "code", "short", each optionally followed by "@n".
void ApplyWriteFileHook(const char* value) {
    const char* at = std::strchr(value, '@');
    const char* end = at ? at : value + std::strlen(value);
    unsigned long call = 0;
    if (at && (!ParseNumber(at + 1, at + 1 + std::strlen(at + 1), &call) || call == 0)) return;
    if (end - value == 5 && std::strncmp(value, "short", 5) == 0) {
        PlatformShortenFileWrites(static_cast<long>(call));
        return;
    }
    unsigned long code;
    if (ParseNumber(value, end, &code)) PlatformFailFileWrites(code, static_cast<long>(call));
}

}  // namespace

void PlatformStart(int argc, char** argv) {
    // Windows has no signal for a write to a closed pipe or past a file size
    // limit; the write fails and WriteFile reports it. Blocked rather than
    // ignored: one system call for both, and a blocked signal only stays
    // pending while the write fails all the same.
    sigset_t quiet;
    sigemptyset(&quiet);
    sigaddset(&quiet, SIGPIPE);
    sigaddset(&quiet, SIGXFSZ);
    sigprocmask(SIG_BLOCK, &quiet, nullptr);

    platform::RecordArguments(argc, argv);

    if (const char* line = std::getenv("MKKONV_TEST_COMMAND_LINE")) PlatformSetCommandLine(line);
    if (const char* value = std::getenv("MKKONV_TEST_FAIL_GLOBALALLOC")) ApplyGlobalAllocHook(value);
    if (const char* value = std::getenv("MKKONV_TEST_CREATEFILE_ERROR")) ApplyCreateFileHook(value);
    if (const char* value = std::getenv("MKKONV_TEST_WRITEFILE_ERROR")) ApplyWriteFileHook(value);
}

void WINAPI ExitProcess(UINT exitCode) {
    // No flushing and no exit handlers: the tool has written everything it
    // means to write by the time it ends.
    _exit(static_cast<int>(exitCode));
}
