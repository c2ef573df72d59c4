// GlobalAlloc and friends on malloc: every block is fixed, so a handle is
// the block's address and locking only hands it back.
#include <cstdlib>

#include "kernel32_declarations.h"

HGLOBAL WINAPI GlobalAlloc(UINT flags, SIZE_T bytes) {
    // A zero-byte request still gets a block of its own.
    SIZE_T size = bytes ? bytes : 1;
    void* block = (flags & GMEM_ZEROINIT) ? std::calloc(1, size) : std::malloc(size);
    if (!block) SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return block;
}

LPVOID WINAPI GlobalLock(HGLOBAL memory) {
    if (!memory) SetLastError(ERROR_INVALID_HANDLE);
    return memory;
}

BOOL WINAPI GlobalUnlock(HGLOBAL memory) {
    // Fixed memory is never locked; FALSE with no error means "unlocked".
    SetLastError(memory ? ERROR_SUCCESS : ERROR_INVALID_HANDLE);
    return FALSE;
}

HGLOBAL WINAPI GlobalFree(HGLOBAL memory) {
    std::free(memory);
    return nullptr;
}
