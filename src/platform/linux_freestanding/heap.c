/* malloc and friends for a short-lived process. Blocks come first from an
   area in the program's zero-filled data, which costs no system call, laid
   out so that a run touches one page of it: small blocks upwards from its
   start, blocks of 16 KiB and more (the memory manager's chunk) upwards
   from 2 KiB further on, on the same first page, and blocks of 256 KiB and
   more (the alternate signal stack, which only a fault touches) downwards
   from its end. A block at the end has no header in front of it, which
   would touch a page of its own: a small table holds its size. After that,
   small blocks are carved from 64 KiB pieces and larger ones get pages of
   their own, which they return when freed. A carved block is given back
   only when it is the newest one of its kind. */
#include "system_call.h"

void* mmap64(void* address, unsigned long length, int protection, int flags, int fd, long long offset);
int munmap(void* address, unsigned long length);
void* memcpy(void* to, const void* from, unsigned long count);
void* memset(void* to, int value, unsigned long count);

enum {
    ProtReadWrite = 3,
    MapPrivateAnonymous = 0x22,
    MapPopulate = 0x8000,
    PieceSize = 64 * 1024,
    MediumFrom = 16 * 1024,
    LargeFrom = 256 * 1024,
    HeaderSize = 16, /* keeps every block 16-byte aligned */
    SmallAreaSize = 2 * 1024,
    AreaSize = 512 * 1024,
};

/* In a section of its own, which the linker puts behind all other
   zero-filled data: the small variables of the program stay together on
   as few pages as possible. */
extern char initialArea[];
__asm__(".section .mkkonv_heap,\"aw\",@nobits\n"
        "\t.balign 4096\n"
        "\t.local initialArea\n"
        "\t.type initialArea, @object\n"
        "initialArea:\n"
        "\t.skip 524288\n"
        "\t.size initialArea, 524288\n"
        "\t.previous\n");

typedef struct {
    unsigned long size;   /* bytes usable after the header */
    unsigned long mapped; /* the length of its own mapping, 0 when carved */
} BlockHeader;

/* All 0 until the first block: zero-filled data needs no page of the file. */
static char* smallTop;
static char* smallEnd;
static char* mediumTop;
static char* largeBottom;
static char* newestSmall;
static char* newestMedium;

static unsigned long Rounded(unsigned long size) {
    return (size + HeaderSize - 1) & ~(unsigned long)(HeaderSize - 1);
}

/* A block of its own is mapped with its pages in place: such blocks are
   written all through (argument texts, the memory manager's chunks), and
   one system call that fills the pages costs less than a fault for each.
   A piece for small blocks is not: they may use little of it. */
static void* MapPages(unsigned long length, int populate) {
    void* pages = mmap64(0, length, ProtReadWrite, MapPrivateAnonymous | (populate ? MapPopulate : 0), -1, 0);
    return pages == (void*)-1 ? 0 : pages;
}

static BlockHeader* CarveSmall(unsigned long needed) {
    if ((unsigned long)(smallEnd - smallTop) < needed) {
        char* piece = MapPages(PieceSize, 0);
        if (piece == 0) return 0;
        smallTop = piece;
        smallEnd = piece + PieceSize;
    }
    BlockHeader* header = (BlockHeader*)smallTop;
    newestSmall = smallTop;
    smallTop += needed;
    return header;
}

typedef struct {
    char* start;
    unsigned long size;
} LargeBlock;

enum { LargeBlockCapacity = 8 };
static LargeBlock largeBlocks[LargeBlockCapacity];
static int largeBlockCount;

/* Blocks at the end of the area lie above every medium block. */
static int InLargeArea(const char* place) {
    return place >= largeBottom && place < initialArea + AreaSize;
}

static LargeBlock* FindLarge(const char* start) {
    for (int i = 0; i < largeBlockCount; ++i)
        if (largeBlocks[i].start == start) return &largeBlocks[i];
    return 0;
}

/* A block at the end of the area, or 0 when the area or the table is full. */
static char* CarveFromLargeArea(unsigned long size) {
    if (largeBlockCount == LargeBlockCapacity || (unsigned long)(largeBottom - mediumTop) < size) return 0;
    largeBottom -= size;
    largeBlocks[largeBlockCount].start = largeBottom;
    largeBlocks[largeBlockCount].size = size;
    ++largeBlockCount;
    return largeBottom;
}

/* A medium block with its header, or 0 when the area is full. */
static BlockHeader* CarveMedium(unsigned long needed) {
    if ((unsigned long)(largeBottom - mediumTop) < needed) return 0;
    BlockHeader* header = (BlockHeader*)mediumTop;
    newestMedium = mediumTop;
    mediumTop += needed;
    return header;
}

void* malloc(unsigned long size) {
    if (size > 0x7FFF0000ul) return 0;
    if (smallTop == 0) {
        smallTop = initialArea;
        smallEnd = initialArea + SmallAreaSize;
        mediumTop = smallEnd;
        largeBottom = initialArea + AreaSize;
    }
    const unsigned long rounded = Rounded(size);
    BlockHeader* header;
    if (rounded + HeaderSize < MediumFrom) {
        header = CarveSmall(rounded + HeaderSize);
    } else {
        if (rounded >= LargeFrom) {
            char* carved = CarveFromLargeArea(rounded);
            if (carved != 0) return carved;
        }
        header = CarveMedium(rounded + HeaderSize);
    }
    if (header != 0) {
        header->mapped = 0;
        header->size = rounded;
        return (char*)header + HeaderSize;
    }
    if (rounded + HeaderSize < MediumFrom) return 0;
    const unsigned long length = (rounded + HeaderSize + 4095) & ~4095ul;
    header = MapPages(length, 1);
    if (header == 0) return 0;
    header->mapped = length;
    header->size = rounded;
    return (char*)header + HeaderSize;
}

/* The usable size of a block that malloc handed out. */
static unsigned long BlockSize(const void* block) {
    if (InLargeArea(block)) return FindLarge(block)->size;
    return ((const BlockHeader*)((const char*)block - HeaderSize))->size;
}

void free(void* block) {
    if (block == 0) return;
    if (InLargeArea(block)) {
        LargeBlock* entry = FindLarge(block);
        if (entry->start == largeBottom) largeBottom += entry->size;
        *entry = largeBlocks[--largeBlockCount];
        return;
    }
    BlockHeader* header = (BlockHeader*)((char*)block - HeaderSize);
    if (header->mapped != 0) {
        munmap(header, header->mapped);
    } else if ((char*)header == newestSmall) {
        smallTop = newestSmall;
        newestSmall = 0;
    } else if ((char*)header == newestMedium) {
        mediumTop = newestMedium;
        newestMedium = 0;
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
    const unsigned long held = BlockSize(block);
    if (size <= held) return block;
    void* grown = malloc(size);
    if (grown == 0) return 0;
    memcpy(grown, block, held);
    free(block);
    return grown;
}
