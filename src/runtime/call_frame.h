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

#define MKKONV_TEXT2(x) #x
#define MKKONV_TEXT(x) MKKONV_TEXT2(x)
// The assembler name of an extern "C" symbol (an underscore in front on Windows).
#define MKKONV_SYMBOL(name) MKKONV_TEXT(__USER_LABEL_PREFIX__) #name

// The address of this point in the code, as a value (a label placed here).
#define MKKONV_HERE(variable) asm volatile("movl $1f, %0\n1:" : "=r"(variable))
