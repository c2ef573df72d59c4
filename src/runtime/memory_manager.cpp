// A bump allocator over GlobalAlloc'd chunks. Blocks carry a small header so
// that a release can be checked. A released block of a chunk of its own
// becomes the room for what comes next, so that a list that grows by
// reallocation (the argument list of a long command line) leaves nothing
// unused behind. A smaller released block keeps its room, which a run can
// spare: such blocks are the argument list's first sizes and the reserved
// failures at the end of the run. Bytes that live as long as the process
// (the argument texts) take no header at all.
#include "runtime/memory_manager.h"

#include "platform/kernel32.h"
#include "runtime/failure.h"
#include "runtime/run_error_codes.h"

namespace {

constexpr uint32_t ChunkSize = 64 * 1024;
constexpr uint32_t OwnChunkFrom = ChunkSize / 4;  // larger blocks get a chunk of their own
constexpr uint32_t LiveTag = 0x4B4F4C42;          // "BLOK"
constexpr uint32_t FreeTag = 0x45455246;          // "FREE"
using RunErrorCodes::InvalidPointer;
using RunErrorCodes::OutOfMemory;

struct BlockHeader {
    uint32_t size;
    uint32_t tag;
};

char* ChunkTop;
char* ChunkEnd;

uint32_t Rounded(uint32_t size) { return (size + 7u) & ~7u; }

uint32_t Room() { return ChunkTop != nullptr ? static_cast<uint32_t>(ChunkEnd - ChunkTop) : 0; }

// RaiseRunErrorHere ends the run. It is declared as returning, so that its
// return address, which the report prints, lies inside the routine that
// calls it; the trap after it, an instruction that is never reached, keeps
// the null pointer from reaching a caller.
__attribute__((noinline)) char* NewChunk(uint32_t size) {
    HGLOBAL memory = GlobalAlloc(GMEM_FIXED, size);
    char* chunk = memory != nullptr ? static_cast<char*>(GlobalLock(memory)) : nullptr;
    if (chunk == nullptr) {
        RaiseRunErrorHere(OutOfMemory);
        __builtin_trap();
    }
    return chunk;
}

}  // namespace

void InitialiseMemoryManager() {
    ChunkTop = nullptr;
    ChunkEnd = nullptr;
}

__attribute__((noinline)) void* AllocateMemory(uint32_t size) {
    if (size > 0x7FFFFFF0u - sizeof(BlockHeader)) {
        RaiseRunErrorHere(OutOfMemory);
        __builtin_trap();
    }
    const uint32_t needed = Rounded(size) + sizeof(BlockHeader);
    // Headerless bytes may have left the top unaligned.
    if (ChunkTop != nullptr) ChunkTop += (0u - reinterpret_cast<uintptr_t>(ChunkTop)) & 7u;
    char* place;
    if (needed >= OwnChunkFrom) {
        place = NewChunk(needed);
    } else {
        if (Room() < needed) {
            ChunkTop = NewChunk(ChunkSize);
            ChunkEnd = ChunkTop + ChunkSize;
        }
        place = ChunkTop;
        ChunkTop += needed;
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
    if (header->size >= OwnChunkFrom && header->size > Room()) {
        ChunkTop = reinterpret_cast<char*>(header);
        ChunkEnd = ChunkTop + header->size;
    }
}

__attribute__((noinline)) char* AllocatePermanentBytes(uint32_t size) {
    if (size >= OwnChunkFrom) return NewChunk(size);
    if (Room() < size) {
        ChunkTop = NewChunk(ChunkSize);
        ChunkEnd = ChunkTop + ChunkSize;
    }
    char* place = ChunkTop;
    ChunkTop += size;
    return place;
}
