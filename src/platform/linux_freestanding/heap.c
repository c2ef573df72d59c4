/* malloc and free for a process that lives a millisecond. Blocks are
   carved one after the other from an area of the program's zero-filled
   data, which costs no system call; a block that no longer fits there gets
   pages of its own, which free returns. A freed carved block gives its
   room back only when it is the newest one.

   Every page of the area that a run writes costs the run a fault (0.6 to
   0.8 % of a conversion run each), and a run asks first for the memory
   manager's first chunk (64 KiB, written from its start), then for a few
   small blocks. Carved in that order they would take two pages. So the
   small blocks come from the first 2 KiB of the area and the chunk follows
   them on the same page: the run writes one page of the area. */
#include "heap.h"

#include "system_call.h"

void* mmap64(void* address, unsigned long length, int protection, int flags, int fd,
             long long offset);
int munmap(void* address, unsigned long length);

enum {
    ProtReadWrite = 3,
    MapPrivateAnonymous = 0x22,
    MapPopulate = 0x8000,
    PageSize = 4096,
    HeaderSize = 16, /* keeps every block 16-byte aligned */
    SmallZoneSize = 2 * 1024,
};

typedef struct {
    unsigned long mapped; /* the length of its own pages, 0 when carved */
} __attribute__((aligned(HeaderSize))) BlockHeader;

char heapArea[HeapAreaSize] __attribute__((aligned(PageSize)));
static unsigned long SmallUsed; /* bytes carved from the small zone */
static unsigned long RestUsed;  /* bytes carved after the small zone */
static BlockHeader* Newest;     /* the newest carved block, whose room a free gives back */

void* malloc(unsigned long size) {
    if (size > 0x7FFF0000ul) return 0;
    const unsigned long rounded = (size + HeaderSize - 1) & ~(unsigned long)(HeaderSize - 1);
    const unsigned long needed = HeaderSize + rounded;
    BlockHeader* header;
    if (needed <= SmallZoneSize - SmallUsed) {
        header = (BlockHeader*)(heapArea + SmallUsed);
        SmallUsed += needed;
    } else if (needed <= HeapAreaSize - SmallZoneSize - RestUsed) {
        header = (BlockHeader*)(heapArea + SmallZoneSize + RestUsed);
        RestUsed += needed;
    } else {
        /* Mapped with its pages in place: such blocks (the memory
           manager's chunks of a long command line) are written all
           through, and one system call that fills the pages costs less
           than a fault for each. */
        const unsigned long length = (needed + PageSize - 1) & ~(unsigned long)(PageSize - 1);
        header = mmap64(0, length, ProtReadWrite, MapPrivateAnonymous | MapPopulate, -1, 0);
        if (header == (void*)-1) return 0;
        header->mapped = length;
        return header + 1;
    }
    header->mapped = 0;
    Newest = header;
    return header + 1;
}

void free(void* block) {
    if (block == 0) return;
    BlockHeader* header = (BlockHeader*)block - 1;
    if (header->mapped != 0) {
        munmap(header, header->mapped);
    } else if (header == Newest) {
        const unsigned long offset = (unsigned long)((char*)header - heapArea);
        if (offset < SmallZoneSize)
            SmallUsed = offset;
        else
            RestUsed = offset - SmallZoneSize;
    }
}
