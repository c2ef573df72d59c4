// Raising failures and run-time errors, and the endings of a run that they
// lead to.
#include "runtime/failure.h"

#include "runtime/message_format.h"
#include "runtime/module_table.h"
#include "runtime/run_error_codes.h"

UnhandledFailureOperation UnhandledFailureHook;
RunErrorOperation RunErrorHook;
RunErrorRecordType RunErrorRecord;
uint16_t ExitStatus;

// Nothing in the tool stops a failure and no routine holds anything that
// must be released, so a raised failure goes straight to the hook.
void RaiseFailure(const Failure* failure, uint32_t originAddress, const CallFrame* originFrame) {
    if (UnhandledFailureHook != nullptr) UnhandledFailureHook(failure, originAddress, originFrame);
    EndRunWithError(RunErrorCodes::UnhandledFailure, originAddress, originFrame);
}

void RaiseRunError(uint32_t code, uint32_t originAddress, const CallFrame* originFrame) {
    if (RunErrorHook != nullptr) RaiseFailure(RunErrorHook(code), originAddress, originFrame);
    EndRunWithError(code, originAddress, originFrame);
}

__attribute__((noinline)) void RaiseRunErrorHere(uint32_t code) {
    const uint32_t afterCall = reinterpret_cast<uint32_t>(__builtin_return_address(0));
    RaiseRunError(code, afterCall, CallerFrame(__builtin_frame_address(0)));
}

void EndRun(uint16_t status) {
    ExitStatus = status;
    Shutdown();
}

void EndRunWithError(uint32_t code, uint32_t originAddress, const CallFrame* originFrame) {
    RunErrorRecord.code = static_cast<uint16_t>(code);
    RunErrorRecord.recorded = true;
    RunErrorRecord.originAddress = originAddress;
    RunErrorRecord.originFrame = originFrame;
    ExitStatus = static_cast<uint16_t>(code);
    Shutdown();
}

const Failure* NewFailure(const FailureKind& kind, const char* message, uint32_t length) {
    const FormatArgument whole = TextArgument(message, length);
    return NewFormattedFailure(kind, "%s", &whole, 1);
}
