// PlatformStart: what the POSIX layer does before the tool's entry.
#pragma once

// Records the process arguments for GetCommandLineA and blocks SIGPIPE
// and SIGXFSZ (a failed write then reports an error code instead of ending
// the process); the POSIX main calls it before the tool's entry. Calling it
// again records the new arguments. C linkage like the kernel32 stand-ins,
// so that the test hooks wrap it by its plain name.
extern "C" void PlatformStart(int argc, char** argv);
