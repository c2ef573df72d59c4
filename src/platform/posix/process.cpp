// Process start and end: PlatformStart, which prepares the process, and
// ExitProcess.
#include <csignal>
#include <unistd.h>

#include "command_line_join.h"
#include "kernel32_declarations.h"
#include "platform_start.h"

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
}

void WINAPI ExitProcess(UINT exitCode) {
    // No flushing and no exit handlers: the tool has written everything it
    // means to write by the time it ends.
    _exit(static_cast<int>(exitCode));
}
