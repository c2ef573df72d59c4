// The x87 control word of the whole run, and the reset that loads it.
#pragma once

#include <cstdint>

// 64-bit significand, round to nearest even, invalid operation, zero divide
// and overflow unmasked, denormal, underflow and precision masked. The
// unmasked invalid operation is what makes a point value beyond 32 bits
// trap and end in the invalid-operation report instead of a wrong number.
constexpr uint16_t DefaultControlWord = 0x1332;

// FNINIT, then DefaultControlWord.
void ResetFpu();
