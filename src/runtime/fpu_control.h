// The x87 control words: the one of the whole run, the one of the
// rounding, and the reset that loads the first.
#pragma once

#include <cstdint>

// 64-bit significand, round to nearest even, invalid operation, zero divide
// and overflow unmasked, denormal, underflow and precision masked. The
// unmasked invalid operation is what makes a point value beyond 32 bits
// trap and end in the invalid-operation report instead of a wrong number.
constexpr uint16_t DefaultControlWord = 0x1332;

// In force only while a value is rounded to an integer: DefaultControlWord
// with the reserved bit 6 set, so the same precision, rounding and
// exception settings. The bit changes nothing the x87 does; it is the word
// the tool has always loaded there.
constexpr uint16_t RoundingControlWord = DefaultControlWord | 1u << 6;
static_assert(RoundingControlWord == 0x1372);

// FNINIT, then DefaultControlWord.
void ResetFpu();
