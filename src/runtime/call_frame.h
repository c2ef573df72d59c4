// The record that an active call keeps on the stack (with frame pointers
// kept, EBP points at it): the caller's frame, then the return address.
#pragma once

#include <cstdint>

struct CallFrame {
    const CallFrame* frameLink;
    uint32_t returnAddress;
};

// The frame of the routine that called the routine whose frame is `own`.
inline const CallFrame* CallerFrame(const void* own) {
    return static_cast<const CallFrame*>(own)->frameLink;
}
