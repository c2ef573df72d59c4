// The GlobalAlloc hook: the n-th request, or every one from the n-th on,
// is refused as the system refuses it when memory runs out; the size of
// the latest request since the hook was set is kept.
#include "test_hooks.h"
#include "wrapped_calls.h"

namespace {

long failingRequest = 0;  // 0: none
bool failFromThereOn = false;
long requestCount = 0;     // requests since the hook was set
SIZE_T latestRequest = 0;  // bytes of the latest request since then, 0 when none

bool InjectedFailure() {
    if (failingRequest == 0) return false;
    ++requestCount;
    return failFromThereOn ? requestCount >= failingRequest : requestCount == failingRequest;
}

}  // namespace

SIZE_T PlatformLatestGlobalAllocRequest() { return latestRequest; }

void PlatformFailGlobalAllocAt(long request) {
    latestRequest = 0;
    failingRequest = request;
    failFromThereOn = false;
    requestCount = 0;
}

void PlatformFailGlobalAllocFrom(long request) {
    latestRequest = 0;
    failingRequest = request;
    failFromThereOn = true;
    requestCount = 0;
}

HGLOBAL hooks::HookedGlobalAlloc(UINT flags, SIZE_T bytes) {
    latestRequest = bytes;
    if (InjectedFailure()) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    return RealGlobalAlloc(flags, bytes);
}
