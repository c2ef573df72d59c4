// The one header through which the tool reaches the operating system.
// Windows builds get the real kernel32 declarations; the Linux build gets
// the declarations of the POSIX stand-in in src/platform/posix.
#pragma once

#if defined(_WIN32)
#include <windows.h>
#else
#include "posix/kernel32_declarations.h"
#endif
