// The stack that the fault signals' handler runs on (faults.cpp).
#pragma once

#include <cstddef>

// Room for the handler and the filter it calls, after a stack overflow too.
constexpr std::size_t AlternateSignalStackSize = 256 * 1024;

// Zero-filled data, whose pages only a fault writes. With external linkage:
// the freestanding link places it by its name (linux_freestanding/data_layout.ld).
extern char AlternateSignalStack[AlternateSignalStackSize];
