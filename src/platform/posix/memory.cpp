// GlobalAlloc and GlobalLock on malloc, for fixed blocks, the only kind the
// memory manager asks for: the handle is the block's address, and locking
// hands it back.
#include <cstdlib>

#include "kernel32_declarations.h"

HGLOBAL WINAPI GlobalAlloc(UINT flags, SIZE_T bytes) {
    (void)flags;
    void* block = std::malloc(bytes);
    if (!block) SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return block;
}

LPVOID WINAPI GlobalLock(HGLOBAL memory) { return memory; }
