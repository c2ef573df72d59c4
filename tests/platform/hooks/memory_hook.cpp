// The GlobalAlloc hook: the n-th request, or every one from the n-th on,
// is refused as the system refuses it when memory runs out.
#include "test_hooks.h"
#include "wrapped_calls.h"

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

HGLOBAL hooks::HookedGlobalAlloc(UINT flags, SIZE_T bytes) {
    if (InjectedFailure()) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    return RealGlobalAlloc(flags, bytes);
}
