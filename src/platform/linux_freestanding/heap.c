/* malloc and friends for a short-lived process. Blocks come first from an
   area in the program's zero-filled data, which costs no system call: small
   ones upwards from its start, large ones downwards from its end, so that
   the small ones of a run share a page or two. A large block there has no
   header in front of it, which would touch a page of its own: a small table
   holds its size. After that, small blocks are carved from 64 KiB pieces and
   large blocks get pages of their own, which they return when freed. A
   carved block is given back only when it is the newest one of its kind. */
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
    LargeFrom = 16 * 1024,
    HeaderSize = 16, /* keeps every block 16-byte aligned */
    SmallAreaSize = 64 * 1024,
    /* The alternate signal stack and the memory manager's first chunk. */
    LargeAreaSize = 448 * 1024,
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
static char* largeBottom;
static char* newestSmall;

static unsigned long Rounded(unsigned long size) {
    return (size + HeaderSize - 1) & ~(unsigned long)(HeaderSize - 1);
}

/* Mapped with its pages in place: what is mapped here is written all
   through (argument texts, the memory manager's chunks), and one system
   call that fills the pages costs less than a fault for each of them. */
static void* MapPages(unsigned long length) {
    void* pages = mmap64(0, length, ProtReadWrite, MapPrivateAnonymous | MapPopulate, -1, 0);
    return pages == (void*)-1 ? 0 : pages;
}

static BlockHeader* CarveSmall(unsigned long needed) {
    if ((unsigned long)(smallEnd - smallTop) < needed) {
        char* piece = MapPages(PieceSize);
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

static int InLargeArea(const char* place) {
    return place >= initialArea + SmallAreaSize && place < initialArea + SmallAreaSize + LargeAreaSize;
}

static LargeBlock* FindLarge(const char* start) {
    for (int i = 0; i < largeBlockCount; ++i)
        if (largeBlocks[i].start == start) return &largeBlocks[i];
    return 0;
}

/* A block of the large area, or 0 when it or the table is full. */
static char* CarveFromLargeArea(unsigned long size) {
    if (largeBlockCount == LargeBlockCapacity ||
        (unsigned long)(largeBottom - (initialArea + SmallAreaSize)) < size)
        return 0;
    largeBottom -= size;
    largeBlocks[largeBlockCount].start = largeBottom;
    largeBlocks[largeBlockCount].size = size;
    ++largeBlockCount;
    return largeBottom;
}

void* malloc(unsigned long size) {
    if (size > 0x7FFF0000ul) return 0;
    if (smallTop == 0) {
        smallTop = initialArea;
        smallEnd = initialArea + SmallAreaSize;
        largeBottom = initialArea + SmallAreaSize + LargeAreaSize;
    }
    const unsigned long rounded = Rounded(size);
    if (rounded + HeaderSize < LargeFrom) {
        BlockHeader* header = CarveSmall(rounded + HeaderSize);
        if (header == 0) return 0;
        header->mapped = 0;
        header->size = rounded;
        return (char*)header + HeaderSize;
    }
    char* carved = CarveFromLargeArea(rounded);
    if (carved != 0) return carved;
    const unsigned long length = (rounded + HeaderSize + 4095) & ~4095ul;
    BlockHeader* header = MapPages(length);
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
