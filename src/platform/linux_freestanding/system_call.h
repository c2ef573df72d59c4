/* Linux i386 system calls through int $0x80, and the one rule for their
   results: -4095 to -1 is an error number, anything else the result. */
#pragma once

enum {
    SysWrite = 4,
    SysOpen = 5,
    SysClose = 6,
    SysGetPid = 20,
    SysKill = 37,
    SysReadLink = 85,
    SysMunmap = 91,
    SysFlock = 143,
    SysPoll = 168,
    SysRtSigAction = 174,
    SysRtSigProcMask = 175,
    SysGetCwd = 183,
    SysSigAltStack = 186,
    SysMmap2 = 192,
    SysFtruncate64 = 194,
    SysStat64 = 195,
    SysFstat64 = 197,
    SysGetDents64 = 220,
    SysFcntl64 = 221,
    SysExitGroup = 252,
};

static inline long SystemCall1(long number, long a) {
    long result;
    __asm__ volatile("int $0x80" : "=a"(result) : "a"(number), "b"(a) : "memory");
    return result;
}

static inline long SystemCall2(long number, long a, long b) {
    long result;
    __asm__ volatile("int $0x80" : "=a"(result) : "a"(number), "b"(a), "c"(b) : "memory");
    return result;
}

static inline long SystemCall3(long number, long a, long b, long c) {
    long result;
    __asm__ volatile("int $0x80" : "=a"(result) : "a"(number), "b"(a), "c"(b), "d"(c) : "memory");
    return result;
}

static inline long SystemCall4(long number, long a, long b, long c, long d) {
    long result;
    __asm__ volatile("int $0x80"
                     : "=a"(result)
                     : "a"(number), "b"(a), "c"(b), "d"(c), "S"(d)
                     : "memory");
    return result;
}

/* The sixth argument goes in EBP, which holds the frame pointer here: it is
   saved around the call, and every argument is read through EAX. */
static inline long SystemCall6(long number, long a, long b, long c, long d, long e, long f) {
    long block[7] = {a, b, c, d, e, f, number};
    long result;
    __asm__ volatile(
        "pushl %%ebp\n\t"
        "movl 0(%%eax), %%ebx\n\t"
        "movl 4(%%eax), %%ecx\n\t"
        "movl 8(%%eax), %%edx\n\t"
        "movl 12(%%eax), %%esi\n\t"
        "movl 16(%%eax), %%edi\n\t"
        "movl 20(%%eax), %%ebp\n\t"
        "movl 24(%%eax), %%eax\n\t"
        "int $0x80\n\t"
        "popl %%ebp"
        : "=a"(result)
        : "a"(block)
        : "ebx", "ecx", "edx", "esi", "edi", "memory");
    return result;
}

/* The result, or -1 with errno set. */
long SystemCallResult(long result);
