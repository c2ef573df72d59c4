// FaultFilter, its table and queue, and FaultResume.
#include "runtime/fault_filter.h"

#include "runtime/call_frame.h"
#include "runtime/code_address.h"
#include "runtime/failure.h"
#include "runtime/fpu_control.h"
#include "runtime/run_error_codes.h"

using namespace RunErrorCodes;

// The floating-point rows reset the FPU before the report: the exception
// that trapped is still pending in it. The codes are what a report and a
// start-up exit status show for each fault, so a row's code is not a slip
// even where it looks like one: a denormal operand is reported as an
// access violation (216), not as a floating-point error, and a stack check
// as an invalid operation (207). Single steps, page errors, illegal and
// privileged instructions share 217, and a stack overflow has 202: neither
// has a row of its own in RunErrorTable, so their reports show "Unknown
// Run-Time error" with the code.
const FaultTableEntry FaultTable[] = {
    {EXCEPTION_SINGLE_STEP, UnlistedFault, false},
    {EXCEPTION_ACCESS_VIOLATION, AccessViolation, false},
    {EXCEPTION_IN_PAGE_ERROR, UnlistedFault, false},
    {EXCEPTION_ILLEGAL_INSTRUCTION, UnlistedFault, false},
    {EXCEPTION_ARRAY_BOUNDS_EXCEEDED, RangeCheck, false},
    {EXCEPTION_FLT_DENORMAL_OPERAND, AccessViolation, true},  // 216, on purpose
    {EXCEPTION_FLT_DIVIDE_BY_ZERO, DivisionByZero, true},
    {EXCEPTION_FLT_INVALID_OPERATION, InvalidFloatOperation, true},
    {EXCEPTION_FLT_OVERFLOW, FloatOverflow, true},
    {EXCEPTION_FLT_STACK_CHECK, InvalidFloatOperation, true},
    {EXCEPTION_FLT_UNDERFLOW, FloatUnderflow, true},
    {EXCEPTION_INT_DIVIDE_BY_ZERO, DivisionByZero, false},
    {EXCEPTION_INT_OVERFLOW, ArithmeticOverflow, false},
    {EXCEPTION_PRIV_INSTRUCTION, UnlistedFault, false},
    {EXCEPTION_STACK_OVERFLOW, StackOverflow, false},
};
const uint32_t FaultTableSize = sizeof FaultTable / sizeof FaultTable[0];

FaultQueueType FaultQueue;
uint32_t SavedStackSegment;

uint32_t ReadStackSegment() {
    // The move sets the low 16 bits alone; the mask drops the others.
    uint32_t selector;
    asm volatile("movw %%ss, %w0" : "=r"(selector));
    return selector & 0xFFFFu;
}

// A stack overflow leaves no room on the stack of the fault for the report:
// on Windows only the page that was the guard, on Linux none. So FaultResume
// moves to this reserve before it touches the stack when the fault it takes
// is a stack overflow, and keeps the stack of the fault for every other one.
// The report reads the frames through the fault's EBP, so it lists the same
// frames either way, and the run ends with its report instead of a silent
// death.
extern "C" {
alignas(16) char FaultReserveStack[FaultReserveStackSize];
bool FaultResumeOnReserveStack;
}
static_assert(FaultReserveStackSize == 65536,
              "FaultResume adds this figure to the reserve's address");

LONG WINAPI FaultFilter(EXCEPTION_POINTERS* exception) {
    CONTEXT* context = exception->ContextRecord;
    // A fault on another stack has no frame of ours to report.
    const uint32_t frame = (context->SegSs & 0xFFFFu) == SavedStackSegment ? context->Ebp : 0;
    const FaultTableEntry* entry = nullptr;
    for (uint32_t i = 0; i < FaultTableSize; ++i) {
        if (FaultTable[i].exceptionCode == exception->ExceptionRecord->ExceptionCode) {
            entry = &FaultTable[i];
            break;
        }
    }
    // A code the table does not list, a breakpoint above all, is left to the
    // system and so to a debugger.
    if (entry == nullptr) return EXCEPTION_CONTINUE_SEARCH;
    if (frame == 0) return EXCEPTION_CONTINUE_SEARCH;
    if (FaultQueue.depth >= FaultQueueCapacity) return EXCEPTION_CONTINUE_SEARCH;
    FaultQueue.entries[FaultQueue.depth++] = {static_cast<uint32_t>(context->Eip), entry->runError,
                                              entry->resetFpu};
    FaultResumeOnReserveStack =
        exception->ExceptionRecord->ExceptionCode == EXCEPTION_STACK_OVERFLOW;
    context->Eip = reinterpret_cast<uint32_t>(&FaultResume);
    return EXCEPTION_CONTINUE_EXECUTION;
}

// Runs with the frame pointer of the fault, on its stack or, after a stack
// overflow, on the reserve; compiled code gets an aligned stack and
// FaultResumeContinue gets the fault's frame.
extern "C" [[noreturn]] void FaultResumeContinue(const CallFrame* faultFrame);

extern "C" __attribute__((naked)) void FaultResume() {
    asm volatile(
        "movl %ebp, %eax\n\t"
        "cmpb $0, " MKKONV_SYMBOL(FaultResumeOnReserveStack) "\n\t"
        "je 1f\n\t"
        "movl $" MKKONV_SYMBOL(FaultReserveStack) "+65536, %esp\n"
        "1:\n\t"
        "andl $-16, %esp\n\t"
        "subl $12, %esp\n\t"
        "pushl %eax\n\t"
        "call " MKKONV_SYMBOL(FaultResumeContinue) "\n\t"
        "ud2\n\t");
}

extern "C" void FaultResumeContinue(const CallFrame* faultFrame) {
    FaultQueueEntry entry = {0, UnlistedFault, false};
    if (FaultQueue.depth > 0) entry = FaultQueue.entries[--FaultQueue.depth];
    // The x87 may still hold the exception that trapped: nothing may touch
    // it with a waiting instruction before FNINIT.
    if (entry.resetFpu) ResetFpu();
    RaiseRunError(entry.runError, entry.eip, faultFrame);
}
