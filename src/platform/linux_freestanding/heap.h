/* The area of zero-filled data that malloc carves its blocks from
   (heap.c). */
#pragma once

enum { HeapAreaSize = 256 * 1024 };

/* With external linkage: the linker places it by its name and checks that
   it did (data_layout.ld). */
extern char heapArea[HeapAreaSize];
