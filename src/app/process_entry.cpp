// The process entry: start-up in its fixed order, the driver, Shutdown.
#include "app/module_table.h"
#include "convert/conversion_driver.h"
#include "platform/kernel32.h"
#include "runtime/code_address.h"
#include "runtime/failure.h"
#include "runtime/fault_filter.h"
#include "runtime/fpu_control.h"
#include "runtime/module_sequence.h"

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

extern "C" [[noreturn]] __attribute__((noinline)) void StartUp() {
    // Every ending of the run, from here on, goes through Shutdown.
    ShutdownHook = Shutdown;
    SetUnhandledExceptionFilter(FaultFilter);
    SavedStackSegment = ReadStackSegment();
    ResetFpu();
    InitialiseModules(ModuleTable, ModuleCount);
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
