/* Signal dispositions, masks and the alternate stack over the rt_ system
   calls: what the layer's fault filter and process start call. The
   kernel's sigaction record differs from the layer's (flags before the
   restorer, a 64-bit mask), and a handler returns through a restorer that
   the record must name. The layer installs handlers that take siginfo, and
   default dispositions, which run no handler: the restorer is
   rt_sigreturn, and any other handler is refused. */
#include "system_call.h"

enum {
    SigInfoFlag = 4,
    RestorerFlag = 0x04000000,
    KernelMaskBytes = 8,
    InvalidArgument = -22, /* EINVAL */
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

/* rt_sigreturn, system call 173. */
void ReturnFromSignal(void);
__asm__(
    ".text\n"
    ".globl ReturnFromSignal\n"
    "ReturnFromSignal:\n"
    "\tmovl $173, %eax\n"
    "\tint $0x80\n");

int sigemptyset(SignalSet* set) {
    for (int i = 0; i < 32; ++i) set->bits[i] = 0;
    return 0;
}

int sigaddset(SignalSet* set, int signal) {
    if (signal < 1 || signal > 64) return (int)SystemCallResult(InvalidArgument);
    set->bits[(signal - 1) / 32] |= 1ul << ((signal - 1) % 32);
    return 0;
}

/* The default and the ignoring disposition, which name no handler. */
static int NamesAHandler(const void* handler) { return (unsigned long)handler > 1; }

/* The layer never asks for the action before, so none is read back. */
int sigaction(int signal, const SignalAction* action, SignalAction* previous) {
    if (previous != 0 ||
        (action != 0 && NamesAHandler(action->handler) && !(action->flags & SigInfoFlag)))
        return (int)SystemCallResult(InvalidArgument);
    KernelSignalAction given;
    if (action != 0) {
        given.handler = action->handler;
        given.flags = (unsigned long)action->flags | RestorerFlag;
        given.restorer = ReturnFromSignal;
        given.mask[0] = action->mask.bits[0];
        given.mask[1] = action->mask.bits[1];
    }
    return (int)SystemCallResult(
        SystemCall4(SysRtSigAction, signal, action ? (long)&given : 0, 0, KernelMaskBytes));
}

int sigprocmask(int how, const SignalSet* set, SignalSet* previous) {
    return (int)SystemCallResult(
        SystemCall4(SysRtSigProcMask, how, (long)set, (long)previous, KernelMaskBytes));
}

/* The layer's stack_t is the kernel's. */
int sigaltstack(const void* stack, void* previous) {
    return (int)SystemCallResult(SystemCall2(SysSigAltStack, (long)stack, (long)previous));
}

int raise(int signal) {
    const long self = SystemCall1(SysGetPid, 0);
    return (int)SystemCallResult(SystemCall2(SysKill, self, signal));
}
