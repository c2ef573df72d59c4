// PlatformStart: what the POSIX layer does before the tool's entry.
#pragma once

// Records the process arguments for GetCommandLineA and blocks SIGPIPE
// and SIGXFSZ (a failed write then reports an error code instead of ending
// the process); the POSIX main calls it before the tool's entry. Calling it
// again records the new arguments.
void PlatformStart(int argc, char** argv);
