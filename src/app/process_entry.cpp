// The process from its first instruction to ExitProcess, in the order it
// runs: start-up, the module table, module 1's steps, module 4's, the
// driver, Shutdown. Every hook that lets the bottom of the run-time reach
// what stands above it is installed here.
#include "app/process_entry.h"

#include "convert/conversion_driver.h"
#include "platform/kernel32.h"
#include "runtime/argument_list.h"
#include "runtime/code_address.h"
#include "runtime/failure.h"
#include "runtime/failure_report.h"
#include "runtime/fault_filter.h"
#include "runtime/fpu_control.h"
#include "runtime/memory_manager.h"
#include "runtime/run_error_codes.h"
#include "runtime/run_error_table.h"
#include "runtime/standard_channels.h"
#include "runtime/standard_handles.h"
#include "runtime/text_channel.h"

extern "C" void EnterDriver(void (*driver)());

// The first instruction of the process. Start-up too gets a frame link of
// 0, so that a report of a start-up error lists our frames only, and a
// stack at a multiple of 16 at its call, which Windows does not promise.
extern "C" __attribute__((naked)) void ProcessEntry() {
    asm volatile(
        "xorl %ebp, %ebp\n\t"
        "andl $-16, %esp\n\t"
        "call " MKKONV_SYMBOL(StartUp) "\n\t"
        "ud2\n\t");
}

extern "C" [[noreturn]] __attribute__((noinline)) void StartUp() {
    // Every ending of the run, from here on, goes through Shutdown.
    ShutdownHook = Shutdown;
    SetUnhandledExceptionFilter(FaultFilter);
    SavedStackSegment = ReadStackSegment();
    ResetFpu();
    for (int32_t module = 0; module < ModuleCount; ++module) {
        if (ModuleTable[module].initialise != nullptr) ModuleTable[module].initialise();
        InitialisedCount = module + 1;
    }
    EnterDriver(RunConversion);
    Shutdown();
}

// Modules 2 and 3 have nothing to do in this tool; their places are kept so
// that the failure services stay the last module, as everything depends on:
// until their initialisation has returned, a run-time error ends the run
// with the plain run-time error report.
const RunTimeModule ModuleTable[ModuleCount] = {
    {InitialiseCoreServices, nullptr},
    {nullptr, nullptr},
    {nullptr, nullptr},
    {InitialiseFailureServices, FinaliseFailureServices},
};

int32_t InitialisedCount;

// The modules' steps and Shutdown keep frames of their own (noinline), so
// that the report of a run-time error raised inside one lists it.

// In the order the later steps need: the argument list is built after the
// channels exist, so that running out of memory there can still be
// reported.
__attribute__((noinline)) void InitialiseCoreServices() {
    InitialiseMemoryManager();
    TakeStandardHandles();
    OpenStandardChannels();
    SplitCommandLine();
    PendingIoError = 0;
    LastOsError = 0;
}

// The unhandled-failure reporter comes first and the conversion of run-time
// errors last: until then a run-time error ends the run with the plain
// run-time error report, since the reserved failures it may need do not
// exist yet.
__attribute__((noinline)) void InitialiseFailureServices() {
    UnhandledFailureHook = ReportUnhandledFailure;
    // Made from the table's rows for the codes they stand for.
    ReservedFailures.outOfMemory = NewFailureFromRow(*FindRunError(RunErrorCodes::OutOfMemory));
    ReservedFailures.invalidPointer =
        NewFailureFromRow(*FindRunError(RunErrorCodes::InvalidPointer));
    RunErrorHook = FailureFromRunError;
}

// The hooks come off before the reserved failures go, the reverse of their
// making: a run-time error from here on (a release that fails, say) can no
// longer become a failure that is gone, and ends the run with the plain
// run-time error report, which Shutdown writes after the finalisations.
__attribute__((noinline)) void FinaliseFailureServices() {
    RunErrorHook = nullptr;
    UnhandledFailureHook = nullptr;
    ReleaseMemory(const_cast<Failure*>(ReservedFailures.invalidPointer));
    ReleaseMemory(const_cast<Failure*>(ReservedFailures.outOfMemory));
    ReservedFailures.invalidPointer = nullptr;
    ReservedFailures.outOfMemory = nullptr;
}

// Calls the driver with a frame link of 0, so that every walk over the
// frames of a failure ends at the driver's frame, and with the stack at a
// multiple of 16, which compiled code on Linux counts on (it places aligned
// locals by it) and which nothing promises this routine's own caller. EBX
// keeps the stack pointer to go back to; the routine saves it and EBP for
// its caller.
extern "C" __attribute__((naked, noinline)) void EnterDriver([[maybe_unused]] void (*driver)()) {
    asm volatile(
        "pushl %ebp\n\t"
        "pushl %ebx\n\t"
        "movl 12(%esp), %eax\n\t"
        "movl %esp, %ebx\n\t"
        "xorl %ebp, %ebp\n\t"
        "andl $-16, %esp\n\t"
        "call *%eax\n\t"
        "movl %ebx, %esp\n\t"
        "popl %ebx\n\t"
        "popl %ebp\n\t"
        "ret\n\t");
}

__attribute__((noinline)) void Shutdown() {
    // The count drops before each finalisation, so one that fails and comes
    // back here is not run again and the ones after it still run.
    while (InitialisedCount > 0) {
        --InitialisedCount;
        if (ModuleTable[InitialisedCount].finalise != nullptr)
            ModuleTable[InitialisedCount].finalise();
    }
    if (RunErrorRecord.recorded) ReportRunError();
    SetUnhandledExceptionFilter(nullptr);
    ExitProcess(ExitStatus);
}
