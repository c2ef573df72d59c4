// Millimetres to PostScript points in x87 80-bit extended arithmetic.
#pragma once

#include <cstdint>

// An x87 extended value as its ten bytes, least significant first.
struct Extended80 {
    uint8_t bytes[10];
};

// 25.4 rounded to a 64-bit significand, and exactly 72.
extern const Extended80 MillimetresPerInch;
extern const Extended80 PointsPerInch;

// DefaultControlWord with the reserved bit 6 set; in force only while
// rounding. It differs from the default only in that reserved bit, so the
// rounding runs under the same precision, rounding and exception settings:
// not a slip for 0x1332, nor a word with other rounding meant. What the
// rounding needs of it is the save and restore around the conversion: the
// restore is the waiting instruction at which an out-of-range result
// traps, and the point failure's report names that instruction.
constexpr uint16_t RoundingControlWord = 0x1372;

// mm / 25.4 * 72, rounded to nearest even; a result outside 32 bits traps.
int32_t MillimetresToPoints(int32_t millimetres);

// The value rounded to a signed 32-bit integer. Out of range, the unmasked
// invalid operation traps at the control-word restore and the fault filter
// turns it into run-time error 207.
int32_t RoundToInteger(long double value);
