// The command-line hook: GetCommandLineA returns the line a test set.
#include <cstdlib>
#include <cstring>

#include "test_hooks.h"
#include "wrapped_calls.h"

namespace {

char* overrideLine = nullptr;  // wins over the layer's joined argv

}  // namespace

void PlatformSetCommandLine(const char* commandLine) {
    std::free(overrideLine);
    overrideLine = nullptr;
    if (!commandLine) return;
    const std::size_t size = std::strlen(commandLine) + 1;
    overrideLine = static_cast<char*>(std::malloc(size));
    if (overrideLine) std::memcpy(overrideLine, commandLine, size);
}

LPSTR hooks::HookedGetCommandLineA() {
    return overrideLine ? overrideLine : RealGetCommandLineA();
}
