// The command-line hooks: GetCommandLineA returns the line a test set, or
// none while a test says so, and GetModuleFileNameA fails while a test says so.
#include <cstdlib>
#include <cstring>

#include "test_hooks.h"
#include "wrapped_calls.h"

namespace {

char* overrideLine = nullptr;   // wins over the layer's joined argv
bool commandLineFails = false;  // wins over both
bool moduleFileNameFails = false;

}  // namespace

void PlatformSetCommandLine(const char* commandLine) {
    std::free(overrideLine);
    overrideLine = nullptr;
    if (!commandLine) return;
    const std::size_t size = std::strlen(commandLine) + 1;
    overrideLine = static_cast<char*>(std::malloc(size));
    if (overrideLine) std::memcpy(overrideLine, commandLine, size);
}

void PlatformFailCommandLine(bool fail) { commandLineFails = fail; }

LPSTR hooks::HookedGetCommandLineA() {
    if (commandLineFails) return nullptr;
    return overrideLine ? overrideLine : RealGetCommandLineA();
}

void PlatformFailGetModuleFileName(bool fail) { moduleFileNameFails = fail; }

DWORD hooks::HookedGetModuleFileNameA(HMODULE module, LPSTR fileName, DWORD size) {
    if (moduleFileNameFails) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return 0;
    }
    return RealGetModuleFileNameA(module, fileName, size);
}
