// The table of run-time errors, shared by every source of a code: I/O
// results, processor faults and the memory manager.
#include "runtime/run_error_table.h"

#include "runtime/message_format.h"
#include "runtime/run_error_codes.h"

using namespace FailureKinds;

// One code space for every source, so a code means the same whoever raised
// it: Windows' ERROR_INVALID_FUNCTION (1) from CreateFileA would be reported
// as "Out of memory", like the memory manager's 203. The messages are shown
// as stored, "Disk Full" with its capital F included; reports are compared
// byte for byte by whoever reads them.
const RunErrorEntry RunErrorTable[] = {
    {1, &OutOfMemory, "Out of memory", true},
    {2, &InOutError, "File not found", false},
    {3, &InOutError, "Invalid filename", false},
    {4, &InOutError, "Too many open files", false},
    {5, &InOutError, "Access denied", false},
    {6, &InOutError, "Invalid file handle", false},
    {15, &InOutError, "Invalid drive specified", false},
    {100, &InOutError, "Read past end of file", false},
    {RunErrorCodes::DiskFull, &InOutError, "Disk Full", false},
    {RunErrorCodes::FileNotAssigned, &InOutError, "File not assigned", false},
    {RunErrorCodes::FileNotOpen, &InOutError, "File not open", false},
    {RunErrorCodes::FileNotOpenForInput, &InOutError, "File not open for input", false},
    {RunErrorCodes::FileNotOpenForOutput, &InOutError, "File not open for output", false},
    {106, &InOutError, "Invalid input", false},
    {RunErrorCodes::DivisionByZero, &DivByZero, "Division by zero", false},
    {RunErrorCodes::RangeCheck, &RangeError, "Range check error", false},
    {RunErrorCodes::OutOfMemory, &OutOfMemory, "Out of memory", true},
    {RunErrorCodes::InvalidPointer, &InvalidPointer, "Invalid pointer operation", true},
    {RunErrorCodes::FloatOverflow, &Overflow, "Floating point overflow", false},
    {RunErrorCodes::FloatUnderflow, &Underflow, "Floating point underflow", false},
    {RunErrorCodes::InvalidFloatOperation, &InvalidOp, "Invalid floating point operation", false},
    {211, &AbstractError, "Abstract method called", false},
    {RunErrorCodes::ArithmeticOverflow, &IntOverflow, "Arithmetic overflow", false},
    {RunErrorCodes::AccessViolation, &AccessViolation, "Access violation", false},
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

const RunErrorEntry* FindRunError(uint32_t code) {
    for (uint32_t i = 0; i < RunErrorTableSize; ++i)
        if (RunErrorTable[i].code == code) return &RunErrorTable[i];
    return nullptr;
}

const Failure* NewFailureFromRow(const RunErrorEntry& entry) {
    return NewFailure(*entry.kind, entry.message, TextLength(entry.message));
}

const Failure* FailureFromRunError(uint32_t code) {
    if (const RunErrorEntry* entry = FindRunError(code)) {
        if (entry->reserved) {
            return entry->kind == &InvalidPointer ? ReservedFailures.invalidPointer
                                                  : ReservedFailures.outOfMemory;
        }
        return NewFailureFromRow(*entry);
    }
    const FormatArgument number = NumberArgument(static_cast<int32_t>(code));
    return NewFormattedFailure(Exception, "Unknown Run-Time error : %3.3d", &number, 1);
}
