// ExitProcess: the end of the process.
#include <unistd.h>

#include "kernel32_declarations.h"

void WINAPI ExitProcess(UINT exitCode) {
    // No flushing and no exit handlers: the tool has written everything it
    // means to write by the time it ends.
    _exit(static_cast<int>(exitCode));
}
