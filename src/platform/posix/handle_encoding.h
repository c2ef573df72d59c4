// How a file descriptor travels as a HANDLE: offset so that no valid
// descriptor ever gives NULL or INVALID_HANDLE_VALUE.
#pragma once

#include <cstdint>

#include "kernel32_declarations.h"

constexpr std::intptr_t HandleOffset = 0x10;

inline HANDLE HandleFromDescriptor(int fd) {
    return reinterpret_cast<HANDLE>(static_cast<std::intptr_t>(fd) + HandleOffset);
}

// The descriptor a handle stands for, or -1 for NULL, INVALID_HANDLE_VALUE
// and anything else no descriptor can have produced.
inline int DescriptorFromHandle(HANDLE handle) {
    std::intptr_t value = reinterpret_cast<std::intptr_t>(handle);
    if (value < HandleOffset) return -1;
    return static_cast<int>(value - HandleOffset);
}
