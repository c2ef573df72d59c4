// GlobalAlloc and GlobalLock over one arena. Defined here, they take the
// place of the platform layer's, which the linker then leaves out.
#include "arena_memory.h"

#include <sys/mman.h>

#include "platform/kernel32.h"

namespace {

constexpr uint32_t ArenaSize = 256u << 20;
char* arenaBase;
uint32_t used;

}  // namespace

void ResetArena() { used = 0; }

HGLOBAL WINAPI GlobalAlloc(UINT, SIZE_T bytes) {
    if (arenaBase == nullptr) {
        void* base = mmap(nullptr, ArenaSize, PROT_READ | PROT_WRITE,
                          MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
        if (base == MAP_FAILED) return nullptr;
        arenaBase = static_cast<char*>(base);
    }
    const uint32_t size = (static_cast<uint32_t>(bytes) + 15u) & ~15u;
    if (size > ArenaSize - used) return nullptr;
    char* block = arenaBase + used;
    used += size;
    return block;
}

LPVOID WINAPI GlobalLock(HGLOBAL memory) { return memory; }
