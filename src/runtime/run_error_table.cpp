// The table of run-time errors, shared by every source of a code: I/O
// results, processor faults and the memory manager.
#include "runtime/run_error_table.h"

#include "runtime/message_format.h"

using namespace FailureKinds;

const RunErrorEntry RunErrorTable[] = {
    {1, &OutOfMemory, "Out of memory", true},
    {2, &InOutError, "File not found", false},
    {3, &InOutError, "Invalid filename", false},
    {4, &InOutError, "Too many open files", false},
    {5, &InOutError, "Access denied", false},
    {6, &InOutError, "Invalid file handle", false},
    {15, &InOutError, "Invalid drive specified", false},
    {100, &InOutError, "Read past end of file", false},
    {101, &InOutError, "Disk Full", false},
    {102, &InOutError, "File not assigned", false},
    {103, &InOutError, "File not open", false},
    {104, &InOutError, "File not open for input", false},
    {105, &InOutError, "File not open for output", false},
    {106, &InOutError, "Invalid input", false},
    {200, &DivByZero, "Division by zero", false},
    {201, &RangeError, "Range check error", false},
    {203, &OutOfMemory, "Out of memory", true},
    {204, &InvalidPointer, "Invalid pointer operation", true},
    {205, &Overflow, "Floating point overflow", false},
    {206, &Underflow, "Floating point underflow", false},
    {207, &InvalidOp, "Invalid floating point operation", false},
    {211, &AbstractError, "Abstract method called", false},
    {215, &IntOverflow, "Arithmetic overflow", false},
    {216, &AccessViolation, "Access violation", false},
    {219, &InvalidCast, "Invalid type cast", false},
    {227, &AssertionFailed, "Assertion failed", false},
};
const uint32_t RunErrorTableSize = sizeof RunErrorTable / sizeof RunErrorTable[0];

ReservedFailureSet ReservedFailures;

namespace {
uint32_t TextLength(const char* text) {
    uint32_t length = 0;
    while (text[length] != 0) ++length;
    return length;
}
}  // namespace

const Failure* FailureFromRunError(uint32_t code) {
    for (uint32_t i = 0; i < RunErrorTableSize; ++i) {
        const RunErrorEntry& entry = RunErrorTable[i];
        if (entry.code != code) continue;
        if (entry.reserved) {
            return entry.kind == &InvalidPointer ? ReservedFailures.invalidPointer
                                                 : ReservedFailures.outOfMemory;
        }
        return NewFailure(*entry.kind, entry.message, TextLength(entry.message));
    }
    const FormatArgument number = NumberArgument(static_cast<int32_t>(code));
    return NewFormattedFailure(Exception, "Unknown Run-Time error : %3.3d", &number, 1);
}
