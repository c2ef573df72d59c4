// Turning a POSIX errno value into the Windows error code a caller of the
// kernel32 functions expects from GetLastError.
#pragma once

#include "kernel32_declarations.h"

DWORD WindowsErrorFromErrno(int error);
