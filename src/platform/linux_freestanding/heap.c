/* malloc and friends for a short-lived process. Blocks come first from an
   area in the program's zero-filled data, which costs no system call; after
   that, small blocks are carved from 64 KiB pieces and large blocks get
   pages of their own, returned when freed. A carved block is given back
   only when it is the newest one. */
#include "system_call.h"

void* mmap64(void* address, unsigned long length, int protection, int flags, int fd, long long offset);
int munmap(void* address, unsigned long length);
void* memcpy(void* to, const void* from, unsigned long count);
void* memset(void* to, int value, unsigned long count);

enum {
    ProtReadWrite = 3,
    MapPrivateAnonymous = 0x22,
    PieceSize = 64 * 1024,
    OwnPagesFrom = 16 * 1024,
    HeaderSize = 16, /* keeps every block 16-byte aligned */
    InitialAreaSize = 128 * 1024, /* a run's blocks, the memory manager's first chunk among them */
};

typedef struct {
    unsigned long size;  /* bytes usable after the header */
    unsigned long mapped; /* the length of its own mapping, 0 in a piece */
} BlockHeader;

static char initialArea[InitialAreaSize] __attribute__((aligned(16)));
/* Both 0 until the first block: zero-filled data needs no page of the file. */
static char* pieceTop;
static char* pieceEnd;
static char* newest;

static unsigned long Rounded(unsigned long size) { return (size + HeaderSize - 1) & ~(unsigned long)(HeaderSize - 1); }

static void* MapPages(unsigned long length) {
    void* pages = mmap64(0, length, ProtReadWrite, MapPrivateAnonymous, -1, 0);
    return pages == (void*)-1 ? 0 : pages;
}

static int InInitialArea(const char* place) {
    return place >= initialArea && place < initialArea + InitialAreaSize;
}

static BlockHeader* Carve(unsigned long needed) {
    BlockHeader* header = (BlockHeader*)pieceTop;
    newest = pieceTop;
    pieceTop += needed;
    header->mapped = 0;
    return header;
}

void* malloc(unsigned long size) {
    if (size > 0x7FFF0000ul) return 0;
    const unsigned long needed = Rounded(size) + HeaderSize;
    if (pieceTop == 0) {
        pieceTop = initialArea;
        pieceEnd = initialArea + InitialAreaSize;
    }
    const int fits = (unsigned long)(pieceEnd - pieceTop) >= needed;
    BlockHeader* header;
    if (fits && (needed < OwnPagesFrom || InInitialArea(pieceTop))) {
        header = Carve(needed);
    } else if (needed >= OwnPagesFrom) {
        const unsigned long length = (needed + 4095) & ~4095ul;
        header = MapPages(length);
        if (header == 0) return 0;
        header->mapped = length;
    } else {
        char* piece = MapPages(PieceSize);
        if (piece == 0) return 0;
        pieceTop = piece;
        pieceEnd = piece + PieceSize;
        header = Carve(needed);
    }
    header->size = needed - HeaderSize;
    return (char*)header + HeaderSize;
}

void free(void* block) {
    if (block == 0) return;
    BlockHeader* header = (BlockHeader*)((char*)block - HeaderSize);
    if (header->mapped != 0) {
        munmap(header, header->mapped);
    } else if ((char*)header == newest) {
        pieceTop = newest;
        newest = 0;
    }
}

void* calloc(unsigned long count, unsigned long size) {
    if (size != 0 && count > 0xFFFFFFFFul / size) return 0;
    void* block = malloc(count * size);
    if (block != 0) memset(block, 0, count * size);
    return block;
}

void* realloc(void* block, unsigned long size) {
    if (block == 0) return malloc(size);
    const BlockHeader* header = (const BlockHeader*)((char*)block - HeaderSize);
    if (size <= header->size) return block;
    void* grown = malloc(size);
    if (grown == 0) return 0;
    memcpy(grown, block, header->size);
    free(block);
    return grown;
}
