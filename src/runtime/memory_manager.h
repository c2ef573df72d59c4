// The memory manager: blocks carved from memory obtained with GlobalAlloc.
// Exhaustion is run-time error 203, the release of a block it did not hand
// out run-time error 204.
#pragma once

#include <cstdint>

void InitialiseMemoryManager();
void* AllocateMemory(uint32_t size);
void ReleaseMemory(void* block);

// Room for bytes that are kept until the process ends: no header, no
// alignment, never released.
char* AllocatePermanentBytes(uint32_t size);
