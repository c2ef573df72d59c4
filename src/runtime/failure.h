// The raised failure, the two raising operations, the hooks they go
// through, and the endings of a run. The bottom of the run-time: what a
// failure leads to above it (the report, the conversion of a run-time
// error into a failure, Shutdown) it reaches only through the hooks that
// start-up and the failure services install.
#pragma once

#include <cstdint>

#include "runtime/call_frame.h"
#include "runtime/failure_kind.h"

struct Failure {
    const FailureKind* kind;
    uint32_t messageLength;
    const char* message;  // messageLength bytes, not zero-terminated
};

using UnhandledFailureOperation = void (*)(const Failure* failure, uint32_t originAddress,
                                           const CallFrame* originFrame);
using RunErrorOperation = const Failure* (*)(uint32_t code);
using ShutdownOperation = void (*)();

extern UnhandledFailureOperation UnhandledFailureHook;
extern RunErrorOperation RunErrorHook;
// Where every ending of the run goes: Shutdown, installed first of all by
// start-up, before anything can end the run. It ends the process.
extern ShutdownOperation ShutdownHook;

// Where a run-time error ended the run without becoming a failure.
struct RunErrorRecordType {
    uint16_t code;
    bool recorded;
    uint32_t originAddress;
    const CallFrame* originFrame;
};
extern RunErrorRecordType RunErrorRecord;

extern uint16_t ExitStatus;

[[noreturn]] void RaiseFailure(const Failure* failure, uint32_t originAddress,
                               const CallFrame* originFrame);
[[noreturn]] void RaiseRunError(uint32_t code, uint32_t originAddress,
                                const CallFrame* originFrame);

// RaiseRunError located in the caller: the point just after this call and
// the caller's frame. Declared as returning so that the call never ends its
// caller's code, which keeps that point inside the caller.
void RaiseRunErrorHere(uint32_t code);

[[noreturn]] void EndRun(uint16_t status);
[[noreturn]] void EndRunWithError(uint32_t code, uint32_t originAddress,
                                  const CallFrame* originFrame);
