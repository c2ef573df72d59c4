/* Mapping and unmapping pages; mmap2 counts its offset in pages. */
#include "system_call.h"

enum { PageShift = 12 };

void* mmap64(void* address, unsigned long length, int protection, int flags, int fd,
             long long offset) {
    if (offset & ((1 << PageShift) - 1)) {
        SystemCallResult(-22); /* EINVAL */
        return (void*)-1;
    }
    const long result = SystemCall6(SysMmap2, (long)address, (long)length, protection, flags, fd,
                                    (long)(offset >> PageShift));
    return (void*)SystemCallResult(result);
}

int munmap(void* address, unsigned long length) {
    return (int)SystemCallResult(SystemCall2(SysMunmap, (long)address, (long)length));
}
