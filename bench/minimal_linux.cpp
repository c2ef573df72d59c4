/* The floor for a conversion run on Linux: a static program with no C
   library that makes only the system calls the run needs (two writes to
   standard output, the creating open, one write, the close) and exits.
   argv[1] is the batch file's path. The call numbers and the sizes of the
   data are the tool's own, from its headers, so that the floor follows the
   tool when they change.

   Built with MINIMAL_LIKE_TOOL (minimal_linux_like_tool), it also makes the
   other system calls of a usual conversion run, with the same arguments,
   and writes as many pages of zero-filled data as the run does, in a data
   segment laid out as the tool's: the floor of a program that does what
   the tool does at the system's level, so that what the tool costs above
   it is its own code. */

#include "floor_output.h"
#include "platform/linux_freestanding/system_call.h"

#ifdef MINIMAL_LIKE_TOOL

#include "platform/linux_freestanding/heap.h"
#include "platform/posix/faults.h"
#include "runtime/fault_filter.h"

namespace {

constexpr unsigned long PageSize = 4096;

/* The tool's zero-filled data in its order (data_layout.ld): the fault
   filter's reserve stack, the alternate signal stack, the heap's area,
   each from a page boundary, then a page of variables. A run writes the
   heap's first page and the page of the variables. */
constexpr unsigned long InPages(unsigned long size) {
    return (size + PageSize - 1) / PageSize * PageSize;
}
constexpr unsigned long AlternateStackAt = InPages(FaultReserveStackSize);
constexpr unsigned long HeapAreaAt = AlternateStackAt + InPages(AlternateSignalStackSize);
constexpr unsigned long VariablesAt = HeapAreaAt + InPages(HeapAreaSize);

__attribute__((used, aligned(4096))) char ZeroFilled[VariablesAt + PageSize];
constexpr char* AlternateStack = ZeroFilled + AlternateStackAt;
constexpr char* HeapArea = ZeroFilled + HeapAreaAt;
constexpr char* Variables = ZeroFilled + VariablesAt;

/* Never called: a fault handler and its return, for the records. */
void OnSignal(int signal) { (void)signal; }
void Restorer() {}

struct KernelSigaction {
    void (*handler)(int);
    unsigned long flags;
    void (*restorer)();
    unsigned long mask[2];
};

void LikeTheToolBeforeOutput() {
    *(volatile char*)HeapArea = 1;
    *(volatile char*)Variables = 1;
    /* SIGPIPE and SIGXFSZ blocked */
    unsigned long quiet[2] = {(1ul << 12) | (1ul << 24), 0};
    SystemCall4(SysRtSigProcMask, 0, (long)quiet, 0, 8);
    struct {
        void* base;
        int flags;
        unsigned long size;
    } stack = {AlternateStack, 0, AlternateSignalStackSize};
    SystemCall2(SysSigAltStack, (long)&stack, 0);
    /* SA_SIGINFO | SA_ONSTACK | SA_RESTORER; the five fault signals
       masked (bit n - 1 for signal n) */
    const unsigned long faults = (1ul << 3) | (1ul << 4) | (1ul << 6) | (1ul << 7) | (1ul << 10);
    KernelSigaction action = {OnSignal, 0x4 | 0x08000000 | 0x04000000, Restorer, {faults, 0}};
    const int signals[5] = {8, 11, 7, 4, 5};
    for (int signal : signals) SystemCall4(SysRtSigAction, signal, (long)&action, 0, 8);
}

/* Room for the kernel's struct stat64 (96 bytes on i386) on the page of
   the variables, which the run writes anyway (the tool's lies on its
   stack): an array of its own would be a third written page. */
constexpr char* StatBuffer = Variables + 64;

/* O_WRONLY | O_NOCTTY | O_NONBLOCK | O_LARGEFILE, as the tool opens a
   batch file that exists as written, then the file type, which decides on
   the lock and answers the tool's later questions about it, the lock and
   the truncation. */
long OpenLikeTheTool(const char* path) {
    const long fd = SystemCall3(SysOpen, (long)path, 01 | 0400 | 04000 | 0100000, 0);
    SystemCall2(SysFstat64, fd, (long)StatBuffer);
    SystemCall2(SysFlock, fd, 2 | 4);
    SystemCall3(SysFtruncate64, fd, 0, 0);
    return fd;
}

}  // namespace

#endif

extern "C" __attribute__((used, noreturn)) void Run(long* stack) {
    const char* path = (const char*)stack[2];
#ifdef MINIMAL_LIKE_TOOL
    LikeTheToolBeforeOutput();
#endif
    SystemCall3(SysWrite, 1, (long)Line1, sizeof Line1 - 1);
    SystemCall3(SysWrite, 1, (long)Line2, sizeof Line2 - 1);
#ifdef MINIMAL_LIKE_TOOL
    const long fd = OpenLikeTheTool(path);
#else
    /* O_WRONLY | O_CREAT | O_TRUNC, mode 0666 */
    const long fd = SystemCall3(SysOpen, (long)path, 01 | 0100 | 01000, 0666);
#endif
    SystemCall3(SysWrite, fd, (long)Batch, sizeof Batch - 1);
    SystemCall1(SysClose, fd);
    for (;;) SystemCall1(SysExitGroup, 0);
}

/* The kernel leaves argc, then argv, on the stack. */
__asm__(
    ".globl _start\n_start:\n\tmovl %esp, %eax\n\tandl $-16, %esp\n\tsubl $12, %esp\n"
    "\tpushl %eax\n\tcall Run\n");
