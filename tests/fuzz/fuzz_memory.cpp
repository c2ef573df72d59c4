// GlobalAlloc for the fuzz targets: every chunk the memory manager takes is
// remembered and handed back after each input, so that millions of inputs
// run in bounded memory. Linked ahead of the platform library, these take
// the place of its allocation functions (all of them, so that its object
// is never pulled in beside them).
#include "fuzz_memory.h"

#include <cstdlib>
#include <vector>

#include "platform/kernel32.h"
#include "runtime/memory_manager.h"

namespace {

std::vector<void*>& Chunks() {
    static std::vector<void*> chunks;
    return chunks;
}

}  // namespace

void StartFuzzInput() { InitialiseMemoryManager(); }

void EndFuzzInput() {
    for (void* chunk : Chunks()) std::free(chunk);
    Chunks().clear();
}

HGLOBAL WINAPI GlobalAlloc(UINT, SIZE_T bytes) {
    void* block = std::malloc(bytes ? bytes : 1);
    if (block == nullptr) std::abort();
    Chunks().push_back(block);
    return block;
}

LPVOID WINAPI GlobalLock(HGLOBAL memory) { return memory; }
