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

// mm / 25.4 * 72, rounded to nearest even; a result outside 32 bits traps.
int32_t MillimetresToPoints(int32_t millimetres);

// The value rounded to a signed 32-bit integer. Out of range, the unmasked
// invalid operation traps at the control-word restore and the fault filter
// turns it into run-time error 207.
int32_t RoundToInteger(long double value);
