// GlobalAlloc and GlobalLock on malloc, for fixed blocks, the only kind the
// memory manager asks for: the handle is the block's address, and locking
// hands it back. A refused request sets no last error: the memory manager
// turns a null block into its own run-time error and never asks why.
#include <cstdlib>

#include "kernel32_declarations.h"

HGLOBAL WINAPI GlobalAlloc(UINT flags, SIZE_T bytes) {
    (void)flags;
    return std::malloc(bytes);
}

LPVOID WINAPI GlobalLock(HGLOBAL memory) { return memory; }
