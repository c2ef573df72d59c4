/* Signal dispositions, masks and the alternate stack over the rt_ system
   calls. The kernel's sigaction record differs from the layer's (flags
   before the restorer, a 64-bit mask), and a handler returns through a
   restorer that the record must name: rt_sigreturn for a handler that takes
   siginfo, the old sigreturn, after popping the signal number, otherwise. */
#include "system_call.h"

enum {
    SigInfoFlag = 4,
    RestartFlag = 0x10000000,
    RestorerFlag = 0x04000000,
    KernelMaskBytes = 8,
    SysSigReturn = 119,
};

/* The layer's sigset_t: 1024 bits, of which the kernel uses the first 64. */
typedef struct {
    unsigned long bits[32];
} SignalSet;

typedef struct {
    void* handler;
    SignalSet mask;
    int flags;
    void (*restorer)(void);
} SignalAction;

typedef struct {
    void* handler;
    unsigned long flags;
    void (*restorer)(void);
    unsigned long mask[2];
} KernelSignalAction;

void ReturnFromSignalWithInfo(void);
void ReturnFromSignal(void);
__asm__(".text\n"
        ".globl ReturnFromSignalWithInfo\n"
        "ReturnFromSignalWithInfo:\n"
        "\tmovl $173, %eax\n"
        "\tint $0x80\n"
        ".globl ReturnFromSignal\n"
        "ReturnFromSignal:\n"
        "\tpopl %eax\n"
        "\tmovl $119, %eax\n"
        "\tint $0x80\n");

int sigemptyset(SignalSet* set) {
    for (int i = 0; i < 32; ++i) set->bits[i] = 0;
    return 0;
}

int sigaddset(SignalSet* set, int signal) {
    if (signal < 1 || signal > 64) {
        SystemCallResult(-22); /* EINVAL */
        return -1;
    }
    set->bits[(signal - 1) / 32] |= 1ul << ((signal - 1) % 32);
    return 0;
}

int sigaction(int signal, const SignalAction* action, SignalAction* previous) {
    KernelSignalAction given;
    KernelSignalAction old;
    if (action != 0) {
        given.handler = action->handler;
        given.flags = (unsigned long)action->flags | RestorerFlag;
        given.restorer = (action->flags & SigInfoFlag) ? ReturnFromSignalWithInfo : ReturnFromSignal;
        given.mask[0] = action->mask.bits[0];
        given.mask[1] = action->mask.bits[1];
    }
    const long result = SystemCallResult(SystemCall4(SysRtSigAction, signal, action ? (long)&given : 0,
                                                     previous ? (long)&old : 0, KernelMaskBytes));
    if (result == 0 && previous != 0) {
        previous->handler = old.handler;
        previous->flags = (int)(old.flags & ~(unsigned long)RestorerFlag);
        previous->restorer = 0;
        sigemptyset(&previous->mask);
        previous->mask.bits[0] = old.mask[0];
        previous->mask.bits[1] = old.mask[1];
    }
    return (int)result;
}

/* BSD semantics: interrupted calls restart. */
void* signal(int number, void* handler) {
    SignalAction action;
    SignalAction previous;
    action.handler = handler;
    sigemptyset(&action.mask);
    action.flags = RestartFlag;
    action.restorer = 0;
    if (sigaction(number, &action, &previous) != 0) return (void*)-1;
    return previous.handler;
}

int sigprocmask(int how, const SignalSet* set, SignalSet* previous) {
    return (int)SystemCallResult(SystemCall4(SysRtSigProcMask, how, (long)set, (long)previous, KernelMaskBytes));
}

/* The layer's stack_t is the kernel's. */
int sigaltstack(const void* stack, void* previous) {
    return (int)SystemCallResult(SystemCall2(SysSigAltStack, (long)stack, (long)previous));
}

int raise(int signal) {
    const long self = SystemCall1(SysGetPid, 0);
    return (int)SystemCallResult(SystemCall2(SysKill, self, signal));
}
