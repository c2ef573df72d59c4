/* The floor for a conversion run on Linux: a static program with no C
   library that makes only the system calls the run needs (two writes to
   standard output, the creating open, one write, the close) and exits.
   argv[1] is the batch file's path. */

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

__attribute__((used, noreturn)) static void Run(long* stack) {
    const char* path = (const char*)stack[2];
    Call3(SYS_write, 1, (long)Line1, sizeof Line1 - 1);
    Call3(SYS_write, 1, (long)Line2, sizeof Line2 - 1);
    /* O_WRONLY | O_CREAT | O_TRUNC, mode 0666 */
    const long fd = Call3(SYS_open, (long)path, 01 | 0100 | 01000, 0666);
    Call3(SYS_write, fd, (long)Batch, sizeof Batch - 1);
    Call3(SYS_close, fd, 0, 0);
    for (;;) Call3(SYS_exit, 0, 0, 0);
}

/* The kernel leaves argc, then argv, on the stack. */
__asm__(".globl _start\n_start:\n\tmovl %esp, %eax\n\tandl $-16, %esp\n\tsubl $12, %esp\n"
        "\tpushl %eax\n\tcall Run\n");
