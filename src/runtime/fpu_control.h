// The x87 control word and the processor state that start-up records.
#pragma once

#include <cstdint>

// 64-bit significand, round to nearest even, invalid operation, zero divide
// and overflow unmasked, denormal, underflow and precision masked.
constexpr uint16_t DefaultControlWord = 0x1332;

// FNINIT, then DefaultControlWord.
void ResetFpu();
uint32_t ReadStackSegment();
