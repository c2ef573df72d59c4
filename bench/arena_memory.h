// The memory beneath the memory manager while the benchmarks run: one arena
// that every benchmark call starts afresh, so that calls reuse warm pages
// and a long run does not exhaust the address space.
#pragma once

// Forgets every block handed out; the next GlobalAlloc starts at the bottom.
void ResetArena();
