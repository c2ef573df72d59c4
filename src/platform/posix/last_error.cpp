// The process-wide last-error code; the tool has one thread.
#include "kernel32_declarations.h"

namespace {
DWORD lastError = ERROR_SUCCESS;
}

DWORD WINAPI GetLastError() {
    return lastError;
}

void WINAPI SetLastError(DWORD errorCode) {
    lastError = errorCode;
}
