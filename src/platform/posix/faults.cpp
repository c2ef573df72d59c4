// SetUnhandledExceptionFilter on signals: a processor fault reaches the
// filter as the Windows exception of that fault, with the registers of the
// faulting thread, and the filter's verdict decides between resuming with
// the registers it left and the default end of the process.
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <ucontext.h>

#include "faults.h"
#include "kernel32_declarations.h"

// The handler runs on a stack of its own so that a stack overflow can still
// be reported; the filter runs there too, so it is generous.
alignas(16) char AlternateSignalStack[AlternateSignalStackSize];

namespace {

const int FaultSignals[] = {SIGFPE, SIGSEGV, SIGBUS, SIGILL, SIGTRAP};

// A fault this close to the stack pointer hit the end of the stack.
constexpr std::uintptr_t StackOverflowReach = 64 * 1024;

constexpr unsigned PageFaultTrap = 14;
constexpr unsigned long X87StackFault = 0x40;

LPTOP_LEVEL_EXCEPTION_FILTER InstalledFilter = nullptr;
bool HandlerInstalled = false;

DWORD FloatingPointCode(const siginfo_t* info, const ucontext_t* context) {
    switch (info->si_code) {
    // x86 Linux gives no FPE_INTOVF (an overflow trap comes as SIGSEGV),
    // no FPE_FLTSUB, and a denormal operand as FPE_FLTUND.
    case FPE_INTDIV: return EXCEPTION_INT_DIVIDE_BY_ZERO;
    case FPE_FLTDIV: return EXCEPTION_FLT_DIVIDE_BY_ZERO;
    case FPE_FLTOVF: return EXCEPTION_FLT_OVERFLOW;
    case FPE_FLTUND: return EXCEPTION_FLT_UNDERFLOW;
    case FPE_FLTRES: return EXCEPTION_FLT_INEXACT_RESULT;
    default:
        // Linux reports an x87 register-stack overflow or underflow as an
        // invalid operation; the status word's stack-fault bit tells them apart.
        if (context->uc_mcontext.fpregs && (context->uc_mcontext.fpregs->sw & X87StackFault))
            return EXCEPTION_FLT_STACK_CHECK;
        return EXCEPTION_FLT_INVALID_OPERATION;
    }
}

bool NearStackPointer(const siginfo_t* info, const greg_t* registers) {
    std::uintptr_t address = reinterpret_cast<std::uintptr_t>(info->si_addr);
    std::uintptr_t stackPointer = static_cast<std::uintptr_t>(registers[REG_ESP]);
    return address + StackOverflowReach >= stackPointer &&
           address <= stackPointer + StackOverflowReach;
}

DWORD ExceptionCode(int signal, const siginfo_t* info, const ucontext_t* context) {
    const greg_t* registers = context->uc_mcontext.gregs;
    switch (signal) {
    case SIGFPE: return FloatingPointCode(info, context);
    case SIGSEGV:
        return static_cast<unsigned>(registers[REG_TRAPNO]) == PageFaultTrap &&
                       NearStackPointer(info, registers)
                   ? EXCEPTION_STACK_OVERFLOW
                   : EXCEPTION_ACCESS_VIOLATION;
    // A page beyond the end of a mapped file, or one that cannot be read
    // in, is an in-page error; an alignment trap (code that set the AC
    // flag) and a memory error the machine reports are access violations.
    case SIGBUS:
        return info->si_code == BUS_ADRERR || info->si_code == BUS_OBJERR
                   ? EXCEPTION_IN_PAGE_ERROR
                   : EXCEPTION_ACCESS_VIOLATION;
    // An x86 processor raises a privileged instruction as a general
    // protection fault, which Linux gives as SIGSEGV; SIGILL is an invalid
    // opcode.
    case SIGILL: return EXCEPTION_ILLEGAL_INSTRUCTION;
    default: return info->si_code == TRAP_TRACE ? EXCEPTION_SINGLE_STEP : EXCEPTION_BREAKPOINT;
    }
}

// The code and the address of the fault. The tool's filter reads only the
// code (runtime/fault_filter.cpp), so the record names no parameters, such
// as the kind of access Windows adds to an access violation; the rest of it
// stays zero.
void FillRecord(EXCEPTION_RECORD* record, DWORD code, const greg_t* registers) {
    // Inline, with no call: the handler runs with the fault's flags, the
    // alignment check of code that set AC included, under which a library
    // memset's unaligned stores would fault once more.
    __builtin_memset(record, 0, sizeof *record);
    record->ExceptionCode = code;
    record->ExceptionAddress = reinterpret_cast<LPVOID>(registers[REG_EIP]);
}

DWORD Segment(greg_t value) { return static_cast<DWORD>(value) & 0xFFFF; }

void FillContext(CONTEXT* context, const greg_t* registers) {
    context->ContextFlags = CONTEXT_CONTROL | CONTEXT_INTEGER | CONTEXT_SEGMENTS;
    context->SegGs = Segment(registers[REG_GS]);
    context->SegFs = Segment(registers[REG_FS]);
    context->SegEs = Segment(registers[REG_ES]);
    context->SegDs = Segment(registers[REG_DS]);
    context->Edi = static_cast<DWORD>(registers[REG_EDI]);
    context->Esi = static_cast<DWORD>(registers[REG_ESI]);
    context->Ebx = static_cast<DWORD>(registers[REG_EBX]);
    context->Edx = static_cast<DWORD>(registers[REG_EDX]);
    context->Ecx = static_cast<DWORD>(registers[REG_ECX]);
    context->Eax = static_cast<DWORD>(registers[REG_EAX]);
    context->Ebp = static_cast<DWORD>(registers[REG_EBP]);
    context->Eip = static_cast<DWORD>(registers[REG_EIP]);
    context->SegCs = Segment(registers[REG_CS]);
    context->EFlags = static_cast<DWORD>(registers[REG_EFL]);
    context->Esp = static_cast<DWORD>(registers[REG_ESP]);
    context->SegSs = Segment(registers[REG_SS]);
}

// The kernel restores the thread from these on return from the handler
// (the stack pointer from REG_ESP; REG_UESP only reports it).
void StoreContext(greg_t* registers, const CONTEXT* context) {
    registers[REG_GS] = static_cast<greg_t>(context->SegGs);
    registers[REG_FS] = static_cast<greg_t>(context->SegFs);
    registers[REG_ES] = static_cast<greg_t>(context->SegEs);
    registers[REG_DS] = static_cast<greg_t>(context->SegDs);
    registers[REG_EDI] = static_cast<greg_t>(context->Edi);
    registers[REG_ESI] = static_cast<greg_t>(context->Esi);
    registers[REG_EBX] = static_cast<greg_t>(context->Ebx);
    registers[REG_EDX] = static_cast<greg_t>(context->Edx);
    registers[REG_ECX] = static_cast<greg_t>(context->Ecx);
    registers[REG_EAX] = static_cast<greg_t>(context->Eax);
    registers[REG_EBP] = static_cast<greg_t>(context->Ebp);
    registers[REG_EIP] = static_cast<greg_t>(context->Eip);
    registers[REG_CS] = static_cast<greg_t>(context->SegCs);
    registers[REG_EFL] = static_cast<greg_t>(context->EFlags);
    registers[REG_ESP] = static_cast<greg_t>(context->Esp);
    registers[REG_SS] = static_cast<greg_t>(context->SegSs);
}

// Ends the process by the signal itself, as if no handler had been there,
// so that the parent sees the signal (and a core dump holds the fault).
// The handler runs with the signal blocked, so raise leaves it pending; the
// return from the handler restores the mask from before, which cannot have
// blocked it (the kernel delivers a blocked fault signal with the default
// action, and a blocked sent one not at all), and the default action of
// each fault signal ends the process then.
void DieBySignal(int signal) {
    struct sigaction action = {};
    action.sa_handler = SIG_DFL;
    sigaction(signal, &action, nullptr);
    raise(signal);
}

void OnFault(int signal, siginfo_t* info, void* rawContext) {
    int savedErrno = errno;
    ucontext_t* context = static_cast<ucontext_t*>(rawContext);
    greg_t* registers = context->uc_mcontext.gregs;
    LPTOP_LEVEL_EXCEPTION_FILTER filter = InstalledFilter;
    // A signal sent by another process is no processor fault.
    if (filter && info->si_code > 0) {
        EXCEPTION_RECORD record;
        CONTEXT threadContext;
        FillRecord(&record, ExceptionCode(signal, info, context), registers);
        FillContext(&threadContext, registers);
        EXCEPTION_POINTERS pointers = {&record, &threadContext};
        if (filter(&pointers) == EXCEPTION_CONTINUE_EXECUTION) {
            StoreContext(registers, &threadContext);
            errno = savedErrno;
            return;
        }
    }
    DieBySignal(signal);
}

// Called once, where the handler is installed.
void PrepareAlternateStack() {
    stack_t stack;
    stack.ss_sp = AlternateSignalStack;
    stack.ss_size = sizeof AlternateSignalStack;
    stack.ss_flags = 0;
    sigaltstack(&stack, nullptr);
}

}  // namespace

// The handler is installed with the first filter and stays: without a
// filter it ends the process by the signal, as the default disposition
// would, so taking the filter off costs no system call.
LPTOP_LEVEL_EXCEPTION_FILTER WINAPI
SetUnhandledExceptionFilter(LPTOP_LEVEL_EXCEPTION_FILTER filter) {
    LPTOP_LEVEL_EXCEPTION_FILTER previous = InstalledFilter;
    InstalledFilter = filter;
    if (filter && !HandlerInstalled) {
        PrepareAlternateStack();
        // One record for all five: the same handler and the same mask.
        struct sigaction action = {};
        action.sa_sigaction = OnFault;
        action.sa_flags = SA_SIGINFO | SA_ONSTACK;
        // A fault inside the filter then ends the process instead of
        // entering the filter again.
        for (int other : FaultSignals) sigaddset(&action.sa_mask, other);
        for (int signal : FaultSignals) sigaction(signal, &action, nullptr);
        HandlerInstalled = true;
    }
    return previous;
}
