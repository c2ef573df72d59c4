// FPU reset and control-word access, in the x87's own instructions.
#include "runtime/fpu_control.h"

void ResetFpu() {
    static const uint16_t ControlWord = DefaultControlWord;
    asm volatile("fninit\n\tfldcw %0" : : "m"(ControlWord) : "memory");
}

uint32_t ReadStackSegment() {
    // The move sets the low 16 bits alone; the mask drops the others.
    uint32_t selector;
    asm volatile("movw %%ss, %w0" : "=r"(selector));
    return selector & 0xFFFFu;
}
