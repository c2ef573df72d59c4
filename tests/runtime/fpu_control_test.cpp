// The x87 as ResetFpu leaves it for the run: an invalid operation, a
// division by zero and an overflow trap; a denormal operand, an underflow
// and an inexact result give their default results; sums keep 64 bits of
// significand and round to nearest, ties to even.
#include <gtest/gtest.h>

#include <cstdint>

#include "runtime/fpu_control.h"

namespace {

constexpr uint16_t ErrorSummary = 0x80;  // an unmasked exception waits: the next instruction traps

const double Zero = 0.0;
const double Three = 3.0;
const uint32_t SmallestDenormalFloat = 1;
const long double Largest = 1.18973149535723176502e+4932L;
const long double SmallestNormal = 3.36210314311209350626e-4932L;

// Each operation leaves its status word and clears the flags before any
// waiting instruction could trap, so that the test process never sees the
// signal; the stack is as it was.
uint16_t InvalidOperation() {
    uint16_t status;
    asm volatile("fldz\n\tfldz\n\tfdivrp\n\tfnstsw %0\n\tfnclex\n\tfstp %%st(0)"
                 : "=m"(status)
                 :
                 : "st", "st(1)");
    return status;
}

// 1 / divisor.
uint16_t Reciprocal(const double& divisor) {
    uint16_t status;
    asm volatile("fld1\n\tfdivl %1\n\tfnstsw %0\n\tfnclex\n\tfstp %%st(0)"
                 : "=m"(status)
                 : "m"(divisor)
                 : "st");
    return status;
}

// value * value.
uint16_t Square(const long double& value) {
    uint16_t status;
    asm volatile("fldt %1\n\tfmul %%st(0), %%st\n\tfnstsw %0\n\tfnclex\n\tfstp %%st(0)"
                 : "=m"(status)
                 : "m"(value)
                 : "st");
    return status;
}

uint16_t DenormalOperand() {
    uint16_t status;
    asm volatile("flds %1\n\tfnstsw %0\n\tfnclex\n\tfstp %%st(0)"
                 : "=m"(status)
                 : "m"(SmallestDenormalFloat)
                 : "st");
    return status;
}

TEST(FpuControl, WhichExceptionsTrap) {
    const struct {
        const char* name;
        uint16_t (*operation)();
        bool traps;
    } rows[] = {
        {"0 / 0", InvalidOperation, true},
        {"1 / 0", [] { return Reciprocal(Zero); }, true},
        {"largest * largest", [] { return Square(Largest); }, true},
        {"smallest normal squared", [] { return Square(SmallestNormal); }, false},
        {"1 / 3", [] { return Reciprocal(Three); }, false},
        {"a denormal float loaded", DenormalOperand, false},
    };
    for (const auto& row : rows) {
        ResetFpu();
        EXPECT_EQ((row.operation() & ErrorSummary) != 0, row.traps) << row.name;
    }
    ResetFpu();
}

// Through volatiles, so that the sums are made at run time, on the x87.
TEST(FpuControl, SumsKeep64BitsAndRoundToNearestEven) {
    ResetFpu();
    volatile long double one = 1.0L;
    volatile long double lastPlace = 0x1p-63L;  // one unit in the last place of 1
    volatile long double halfPlace = 0x1p-64L;
    volatile long double justOverHalf = 0x1.000002p-64L;
    const long double kept = one + lastPlace;
    const long double tieToEven = one + halfPlace;
    const long double tieFromOdd = kept + halfPlace;
    const long double overHalf = one + justOverHalf;
    EXPECT_EQ(kept, 1.0L + 0x1p-63L);
    EXPECT_EQ(tieToEven, 1.0L);
    EXPECT_EQ(tieFromOdd, 1.0L + 0x1p-62L);
    EXPECT_EQ(overHalf, 1.0L + 0x1p-63L);
}

}  // namespace
