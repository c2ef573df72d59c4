// Run-time error codes and the failures they become.
#pragma once

#include <cstdint>

#include "runtime/failure.h"

struct RunErrorEntry {
    uint16_t code;
    const FailureKind* kind;
    const char* message;
    bool reserved;  // raised as one of the ReservedFailures
};

extern const RunErrorEntry RunErrorTable[];
extern const uint32_t RunErrorTableSize;

// The failure for a run-time error code: a reserved one for 1, 203 and 204,
// a new one from the table otherwise, the unknown-error message for codes
// the table does not list.
const Failure* FailureFromRunError(uint32_t code);

// The table's row for `code`, or nullptr for a code it does not list.
const RunErrorEntry* FindRunError(uint32_t code);

// A new failure of the row's kind with a copy of the row's message, reserved
// or not: what the failure services make the ReservedFailures from.
const Failure* NewFailureFromRow(const RunErrorEntry& entry);

// Made by the failure services at start-up and released at shutdown.
struct ReservedFailureSet {
    const Failure* outOfMemory;
    const Failure* invalidPointer;
};
extern ReservedFailureSet ReservedFailures;
