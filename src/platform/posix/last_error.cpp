// The process-wide last-error code; the tool has one thread.
#include "kernel32_declarations.h"

namespace {
DWORD LastError = ERROR_SUCCESS;
}

DWORD WINAPI GetLastError() { return LastError; }

void WINAPI SetLastError(DWORD errorCode) { LastError = errorCode; }
