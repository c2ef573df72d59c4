// The standard handles of the process.
#include "runtime/standard_handles.h"

// Fetches the process's three standard handles into globals, which are null until
// TakeStandardHandles runs, so IsStandardHandle is meaningful only after that call.
HANDLE StandardInput;
HANDLE StandardOutput;
HANDLE StandardError;

void TakeStandardHandles() {
    StandardInput = GetStdHandle(STD_INPUT_HANDLE);
    StandardOutput = GetStdHandle(STD_OUTPUT_HANDLE);
    StandardError = GetStdHandle(STD_ERROR_HANDLE);
}

bool IsStandardHandle(HANDLE handle) {
    return handle == StandardInput || handle == StandardOutput || handle == StandardError;
}
