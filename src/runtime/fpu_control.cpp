// The FPU reset, in the x87's own instructions.
#include "runtime/fpu_control.h"

void ResetFpu() {
    static const uint16_t ControlWord = DefaultControlWord;
    asm volatile("fninit\n\tfldcw %0" : : "m"(ControlWord) : "memory");
}
