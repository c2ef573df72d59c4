// The environment form of the hooks: PlatformStart, once it has done its
// own work, reads the MKKONV_TEST_ variables and sets the hooks they name.
// Parsed here by hand, since the binaries linked without the C library
// have no strtoul.
#include <cstdlib>
#include <cstring>

#include "test_hooks.h"
#include "wrapped_calls.h"

namespace {

int DigitValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return 16;
}

// A whole decimal number, or hexadecimal with 0x; false for anything else.
bool ParseNumber(const char* text, const char* end, unsigned long* value) {
    unsigned long base = 10;
    if (end - text > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        text += 2;
        base = 16;
    }
    if (text == end) return false;
    unsigned long result = 0;
    for (; text != end; ++text) {
        const int digit = DigitValue(*text);
        if (static_cast<unsigned long>(digit) >= base) return false;
        result = result * base + static_cast<unsigned long>(digit);
    }
    *value = result;
    return true;
}

const char* Find(const char* text, char wanted) {
    for (; *text != 0; ++text)
        if (*text == wanted) return text;
    return nullptr;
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

// Whether [value, end) is the word, compared here by hand: a C library
// function that the tool itself does not link (memcmp) would come into the
// variant ahead of the tool's code and move every address of it.
bool IsWord(const char* value, const char* end, const char* word) {
    for (; value != end; ++value, ++word) {
        if (*word == '\0' || *value != *word) return false;
    }
    return *word == '\0';
}

// "code", "short", each optionally followed by "@n".
void ApplyWriteFileHook(const char* value) {
    const char* at = Find(value, '@');
    const char* end = at ? at : value + std::strlen(value);
    unsigned long call = 0;
    if (at && (!ParseNumber(at + 1, at + 1 + std::strlen(at + 1), &call) || call == 0)) return;
    if (IsWord(value, end, "short")) {
        PlatformShortenFileWrites(static_cast<long>(call));
        return;
    }
    unsigned long code;
    if (ParseNumber(value, end, &code)) PlatformFailFileWrites(code, static_cast<long>(call));
}

}  // namespace

void hooks::HookedPlatformStart(int argc, char** argv) {
    RealPlatformStart(argc, argv);
    if (const char* line = std::getenv("MKKONV_TEST_COMMAND_LINE")) PlatformSetCommandLine(line);
    if (const char* value = std::getenv("MKKONV_TEST_FAIL_GLOBALALLOC"))
        ApplyGlobalAllocHook(value);
    if (const char* value = std::getenv("MKKONV_TEST_CREATEFILE_ERROR")) ApplyCreateFileHook(value);
    if (const char* value = std::getenv("MKKONV_TEST_WRITEFILE_ERROR")) ApplyWriteFileHook(value);
}
