// The memory beneath the memory manager while the benchmarks run: one arena
// that every benchmark call starts afresh, so that calls reuse warm pages
// and a long run does not exhaust the address space, and that counts what
// the memory manager asked for.
#pragma once

#include <cstdint>

// Forgets every block handed out; the next GlobalAlloc starts at the bottom.
void ResetArena();

// Bytes handed out since the last ResetArena, and the most ever at once.
uint32_t ArenaBytesInUse();
uint32_t ArenaPeakBytes();
