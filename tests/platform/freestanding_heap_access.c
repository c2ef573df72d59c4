/* The freestanding heap compiled into the unit tests, with its state in
   reach: the tests start every case from an empty area and check where
   blocks lie in it. */
#include "platform/linux_freestanding/heap.c"

void fs_heap_reset(void) {
    SmallUsed = 0;
    RestUsed = 0;
    Newest = 0;
}

char* fs_heap_area(void) { return heapArea; }
