// The process entry: start-up in its fixed order, the driver, Shutdown.
#include "convert/conversion.h"
#include "platform/kernel32.h"
#include "runtime/call_frame.h"
#include "runtime/fault_filter.h"
#include "runtime/fpu_control.h"
#include "runtime/module_table.h"

// Calls the driver with a frame link of 0, so that every walk over the
// frames of a failure ends at the driver's frame.
extern "C" __attribute__((naked, noinline)) void EnterDriver([[maybe_unused]] void (*driver)()) {
    asm volatile(
        "pushl %ebp\n\t"
        "movl 8(%esp), %eax\n\t"
        "xorl %ebp, %ebp\n\t"
        "call *%eax\n\t"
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
// 0, so that a report of a start-up error lists our frames only.
extern "C" __attribute__((naked)) void ProcessEntry() {
    asm volatile(
        "xorl %ebp, %ebp\n\t"
        "andl $-16, %esp\n\t"
        "call " MKKONV_SYMBOL(StartUp) "\n\t"
        "ud2\n\t");
}
