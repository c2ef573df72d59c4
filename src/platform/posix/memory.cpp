// GlobalAlloc and friends on malloc: every block is fixed, so a handle is
// the block's address and locking only hands it back.
#include <cstdlib>

#include "kernel32_declarations.h"
#include "test_hooks.h"

namespace {

long failingRequest = 0;  // 0: none
bool failFromThereOn = false;
long requestCount = 0;    // requests since the hook was set

bool InjectedFailure() {
    if (failingRequest == 0) return false;
    ++requestCount;
    return failFromThereOn ? requestCount >= failingRequest : requestCount == failingRequest;
}

}  // namespace

void PlatformFailGlobalAllocAt(long request) {
    failingRequest = request;
    failFromThereOn = false;
    requestCount = 0;
}

void PlatformFailGlobalAllocFrom(long request) {
    failingRequest = request;
    failFromThereOn = true;
    requestCount = 0;
}

HGLOBAL WINAPI GlobalAlloc(UINT flags, SIZE_T bytes) {
    if (InjectedFailure()) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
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
