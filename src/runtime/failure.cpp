// Raising failures and run-time errors, and the endings of a run that they
// lead to.
#include "runtime/failure.h"

#include "runtime/run_error_codes.h"

UnhandledFailureOperation UnhandledFailureHook;
RunErrorOperation RunErrorHook;
ShutdownOperation ShutdownHook;
RunErrorRecordType RunErrorRecord;
uint16_t ExitStatus;

namespace {

[[noreturn]] void LeaveRun() {
    ShutdownHook();
    __builtin_unreachable();  // the hook ends the process
}

}  // namespace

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
    LeaveRun();
}

void EndRunWithError(uint32_t code, uint32_t originAddress, const CallFrame* originFrame) {
    RunErrorRecord.code = static_cast<uint16_t>(code);
    RunErrorRecord.recorded = true;
    RunErrorRecord.originAddress = originAddress;
    RunErrorRecord.originFrame = originFrame;
    ExitStatus = static_cast<uint16_t>(code);
    LeaveRun();
}
