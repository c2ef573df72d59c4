// PlatformStart: what the POSIX layer does before the tool's entry.
#include "platform_start.h"

#include <csignal>

#include "command_line_join.h"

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

    RecordArguments(argc, argv);
}
