// The process entry: start-up in its fixed order, the driver, Shutdown.
#include "convert/conversion.h"
#include "platform/kernel32.h"
#include "runtime/call_frame.h"
#include "runtime/fault_filter.h"
#include "runtime/fpu_control.h"
#include "runtime/module_table.h"

// Calls the driver with a frame link of 0, so that every walk over the
// frames of a failure ends at the driver's frame. The driver is compiled
// code, which on Linux counts on being called with the stack at a multiple
// of 16 (it places aligned locals by that); this routine is entered with
// its return address 4 bytes below such a point. So it saves EBP and pushes
// two more words, zeros from the cleared EBP that nothing reads: 12 bytes
// in all. Two one-byte pushes where a subtraction would take three keep
// the routine within 16 bytes, so that it moves none of the routines after
// it, whose addresses the reports show.
extern "C" __attribute__((naked, noinline)) void EnterDriver([[maybe_unused]] void (*driver)()) {
    asm volatile(
        "pushl %ebp\n\t"
        "xorl %ebp, %ebp\n\t"
        "pushl %ebp\n\t"
        "pushl %ebp\n\t"
        "call *16(%esp)\n\t"
        "addl $8, %esp\n\t"
        "popl %ebp\n\t"
        "ret\n\t");
}

extern "C" [[noreturn]] __attribute__((noinline)) void StartUp() {
    SetUnhandledExceptionFilter(FaultFilter);
    SavedStackSegment = ReadStackSegment();
    ResetFpu();
    InitialiseModules();
    EnterDriver(RunConversion);
    Shutdown();
}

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
