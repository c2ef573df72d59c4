// The process's exception filter: processor faults become run-time errors,
// raised from FaultResume with the fault's address and frame.
#pragma once

#include <cstdint>

#include "platform/kernel32.h"

struct FaultTableEntry {
    DWORD exceptionCode;
    uint8_t runError;
    bool resetFpu;
};
extern const FaultTableEntry FaultTable[];
extern const uint32_t FaultTableSize;

struct FaultQueueEntry {
    uint32_t eip;
    uint8_t runError;
    bool resetFpu;
};
constexpr uint32_t FaultQueueCapacity = 16;
struct FaultQueueType {
    FaultQueueEntry entries[FaultQueueCapacity];
    uint8_t depth;
};
extern FaultQueueType FaultQueue;

// The size of the stack that FaultResume moves to after a stack overflow.
constexpr uint32_t FaultReserveStackSize = 64 * 1024;

// The main thread's stack segment, recorded by start-up.
extern uint32_t SavedStackSegment;

// The stack-segment selector of the running thread, widened without sign.
uint32_t ReadStackSegment();

LONG WINAPI FaultFilter(EXCEPTION_POINTERS* exception);

// Where a fault that the filter took resumes, with the fault's registers.
extern "C" void FaultResume();
