#include "malloc_hook.h"

#include <cerrno>
#include <cstddef>

extern "C" void* __real_malloc(std::size_t size);
extern "C" void __real_free(void* block);

namespace {

bool failing = false;
long live = 0;

}  // namespace

extern "C" void* __wrap_malloc(std::size_t size) {
    if (failing) {
        errno = ENOMEM;
        return nullptr;
    }
    void* block = __real_malloc(size);
    if (block != nullptr) ++live;
    return block;
}

extern "C" void __wrap_free(void* block) {
    if (block != nullptr) --live;
    __real_free(block);
}

namespace PlatformTest {

void FailMalloc(bool fail) { failing = fail; }

long LiveMallocBlocks() { return live; }

}  // namespace PlatformTest
