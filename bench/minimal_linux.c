/* The floor for a conversion run on Linux: a static program with no C
   library that makes only the system calls the run needs (two writes to
   standard output, the creating open, one write, the close) and exits.
   argv[1] is the batch file's path.

   Built with MINIMAL_LIKE_TOOL (minimal_linux_like_tool), it also makes the
   other system calls of a conversion run, with the same arguments, and
   writes as many pages of zero-filled data as the run does, in a data
   segment of the tool's size: the floor of a program that does what the
   tool does at the system's level, so that what the tool costs above it is
   its own code. */

#define SYS_exit 1
#define SYS_write 4
#define SYS_open 5
#define SYS_close 6

static long Call3(long number, long a, long b, long c) {
    long result;
    __asm__ volatile("int $0x80" : "=a"(result) : "a"(number), "b"(a), "c"(b), "d"(c) : "memory");
    return result;
}

#include "floor_output.h"

#ifdef MINIMAL_LIKE_TOOL

#define SYS_readlink 85
#define SYS_exit_group 252
#define SYS_flock 143
#define SYS_rt_sigaction 174
#define SYS_rt_sigprocmask 175
#define SYS_sigaltstack 186
#define SYS_ftruncate64 194
#define SYS_fstat64 197

enum {
    PageSize = 4096,
    ReserveStackSize = 64 * 1024,
    AlternateStackSize = 256 * 1024,
    HeapAreaSize = 256 * 1024,
};

/* The tool's zero-filled data in its order: the fault filter's reserve
   stack, the alternate signal stack, the heap's area, a page of variables.
   A run writes the heap's first page and the page of the variables. */
__attribute__((used, aligned(4096))) static char
    zeroFilled[ReserveStackSize + AlternateStackSize + HeapAreaSize + PageSize];
static char* const alternateStack = zeroFilled + ReserveStackSize;
static char* const heapArea = zeroFilled + ReserveStackSize + AlternateStackSize;
static char* const variables = zeroFilled + ReserveStackSize + AlternateStackSize + HeapAreaSize;

static long Call4(long number, long a, long b, long c, long d) {
    long result;
    __asm__ volatile("int $0x80"
                     : "=a"(result)
                     : "a"(number), "b"(a), "c"(b), "d"(c), "S"(d)
                     : "memory");
    return result;
}

/* Never called: a fault handler and its return, for the records. */
static void OnSignal(int signal) { (void)signal; }
static void Restorer(void) {}

struct KernelSigaction {
    void (*handler)(int);
    unsigned long flags;
    void (*restorer)(void);
    unsigned long mask[2];
};

static void LikeTheToolBeforeOutput(void) {
    *(volatile char*)heapArea = 1;
    *(volatile char*)variables = 1;
    /* SIGPIPE and SIGXFSZ blocked */
    unsigned long quiet[2] = {(1ul << 12) | (1ul << 24), 0};
    Call4(SYS_rt_sigprocmask, 0, (long)quiet, 0, 8);
    struct {
        void* base;
        int flags;
        unsigned long size;
    } stack = {alternateStack, 0, AlternateStackSize};
    Call3(SYS_sigaltstack, (long)&stack, 0, 0);
    /* SA_SIGINFO | SA_ONSTACK | SA_RESTORER; the five fault signals
       masked (bit n - 1 for signal n) */
    const unsigned long faults = (1ul << 3) | (1ul << 4) | (1ul << 6) | (1ul << 7) | (1ul << 10);
    struct KernelSigaction action = {
        OnSignal, 0x4 | 0x08000000 | 0x04000000, Restorer, {faults, 0}};
    const int signals[5] = {8, 11, 7, 4, 5};
    for (int i = 0; i < 5; ++i) Call4(SYS_rt_sigaction, signals[i], (long)&action, 0, 8);
    /* The program's path, into a buffer on the stack one byte short of its
       256, as the tool's argument list reads it */
    char path[256];
    Call3(SYS_readlink, (long)"/proc/self/exe", (long)path, sizeof path - 1);
}

/* Room for the kernel's struct stat64 (96 bytes on i386) on the page of
   the variables, which the run writes anyway (the tool's lies on its
   stack): an array of its own would be a third written page. */
static long* const statBuffer = (long*)(variables + 64);

/* O_WRONLY | O_NOCTTY | O_NONBLOCK | O_LARGEFILE, as the tool opens a
   batch file that exists as written, then the file type, which decides on
   the lock and answers the tool's later questions about it, the lock and
   the truncation. */
static long OpenLikeTheTool(const char* path) {
    const long fd = Call3(SYS_open, (long)path, 01 | 0400 | 04000 | 0100000, 0);
    Call3(SYS_fstat64, fd, (long)statBuffer, 0);
    Call3(SYS_flock, fd, 2 | 4, 0);
    Call4(SYS_ftruncate64, fd, 0, 0, 0);
    return fd;
}

#endif

__attribute__((used, noreturn)) static void Run(long* stack) {
    const char* path = (const char*)stack[2];
#ifdef MINIMAL_LIKE_TOOL
    LikeTheToolBeforeOutput();
#endif
    Call3(SYS_write, 1, (long)Line1, sizeof Line1 - 1);
    Call3(SYS_write, 1, (long)Line2, sizeof Line2 - 1);
#ifdef MINIMAL_LIKE_TOOL
    const long fd = OpenLikeTheTool(path);
#else
    /* O_WRONLY | O_CREAT | O_TRUNC, mode 0666 */
    const long fd = Call3(SYS_open, (long)path, 01 | 0100 | 01000, 0666);
#endif
    Call3(SYS_write, fd, (long)Batch, sizeof Batch - 1);
    Call3(SYS_close, fd, 0, 0);
#ifdef MINIMAL_LIKE_TOOL
    for (;;) Call3(SYS_exit_group, 0, 0, 0);
#else
    for (;;) Call3(SYS_exit, 0, 0, 0);
#endif
}

/* The kernel leaves argc, then argv, on the stack. */
__asm__(
    ".globl _start\n_start:\n\tmovl %esp, %eax\n\tandl $-16, %esp\n\tsubl $12, %esp\n"
    "\tpushl %eax\n\tcall Run\n");
