// A bump allocator over GlobalAlloc'd chunks. Blocks carry a small header so
// that a release can be checked; releasing the newest block of the current
// chunk gives its room back, which keeps a list that grows by reallocation
// (the argument list) from wasting what it leaves behind.
#include "runtime/memory_manager.h"

#include "platform/kernel32.h"
#include "runtime/failure.h"

namespace {

constexpr uint32_t ChunkSize = 64 * 1024;
constexpr uint32_t OwnChunkFrom = ChunkSize / 4;  // larger blocks get a chunk of their own
constexpr uint32_t LiveTag = 0x4B4F4C42;           // "BLOK"
constexpr uint32_t FreeTag = 0x45455246;           // "FREE"
constexpr uint16_t OutOfMemory = 203;
constexpr uint16_t InvalidPointer = 204;

struct BlockHeader {
    uint32_t size;
    uint32_t tag;
};

char* ChunkTop;
char* ChunkEnd;
char* NewestBlock;

uint32_t Rounded(uint32_t size) { return (size + 7u) & ~7u; }

__attribute__((noinline)) char* NewChunk(uint32_t size) {
    HGLOBAL memory = GlobalAlloc(GMEM_FIXED, size);
    char* chunk = memory != nullptr ? static_cast<char*>(GlobalLock(memory)) : nullptr;
    if (chunk == nullptr) {
        RaiseRunErrorHere(OutOfMemory);
        return nullptr;
    }
    return chunk;
}

}  // namespace

void InitialiseMemoryManager() {
    ChunkTop = nullptr;
    ChunkEnd = nullptr;
    NewestBlock = nullptr;
}

__attribute__((noinline)) void* AllocateMemory(uint32_t size) {
    if (size > 0x7FFFFFF0u - sizeof(BlockHeader)) {
        RaiseRunErrorHere(OutOfMemory);
        return nullptr;
    }
    const uint32_t needed = Rounded(size) + sizeof(BlockHeader);
    char* place;
    if (needed >= OwnChunkFrom) {
        place = NewChunk(needed);
    } else {
        if (ChunkTop == nullptr || static_cast<uint32_t>(ChunkEnd - ChunkTop) < needed) {
            ChunkTop = NewChunk(ChunkSize);
            ChunkEnd = ChunkTop + ChunkSize;
        }
        place = ChunkTop;
        ChunkTop += needed;
        NewestBlock = place;
    }
    BlockHeader* header = reinterpret_cast<BlockHeader*>(place);
    header->size = needed;
    header->tag = LiveTag;
    return header + 1;
}

__attribute__((noinline)) void ReleaseMemory(void* block) {
    if (block == nullptr) return;
    BlockHeader* header = static_cast<BlockHeader*>(block) - 1;
    if (header->tag != LiveTag) {
        RaiseRunErrorHere(InvalidPointer);
        return;
    }
    header->tag = FreeTag;
    if (reinterpret_cast<char*>(header) == NewestBlock) {
        ChunkTop = NewestBlock;
        NewestBlock = nullptr;
    }
}
