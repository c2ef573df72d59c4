/* The file-descriptor calls of the platform layer, each one system call
   (64-bit sizes and offsets, as the layer is built with). */
#include <stdarg.h>

#include "system_call.h"

enum {
    OpenCreate = 0100,
    OpenLargeFile = 0100000,
    GetDescriptorFlags = 1,
};

/* The mode comes only with O_CREAT. */
int open64(const char* path, int flags, ...) {
    long mode = 0;
    if (flags & OpenCreate) {
        va_list rest;
        va_start(rest, flags);
        mode = va_arg(rest, int);
        va_end(rest);
    }
    return (int)SystemCallResult(SystemCall3(SysOpen, (long)path, flags | OpenLargeFile, mode));
}

int close(int fd) { return (int)SystemCallResult(SystemCall1(SysClose, fd)); }

long write(int fd, const void* data, unsigned long count) {
    return SystemCallResult(SystemCall3(SysWrite, fd, (long)data, (long)count));
}

/* Of the layer's commands, F_GETFD takes no argument; the others (F_DUPFD,
   F_SETFL) an int. */
int fcntl64(int fd, int command, ...) {
    long argument = 0;
    if (command != GetDescriptorFlags) {
        va_list rest;
        va_start(rest, command);
        argument = va_arg(rest, int);
        va_end(rest);
    }
    return (int)SystemCallResult(SystemCall3(SysFcntl64, fd, command, argument));
}

int flock(int fd, int operation) {
    return (int)SystemCallResult(SystemCall2(SysFlock, fd, operation));
}

int ftruncate64(int fd, long long length) {
    return (int)SystemCallResult(
        SystemCall3(SysFtruncate64, fd, (long)(unsigned long)length, (long)(length >> 32)));
}

/* The entries of a folder, in the kernel's struct linux_dirent64, which
   is the layer's struct dirent64 byte for byte. */
long getdents64(int fd, void* entries, unsigned long size) {
    return SystemCallResult(SystemCall3(SysGetDents64, fd, (long)entries, (long)size));
}

/* The layer's struct stat64 is the kernel's, byte for byte. */
int fstat64(int fd, void* status) {
    return (int)SystemCallResult(SystemCall2(SysFstat64, fd, (long)status));
}

int stat64(const char* path, void* status) {
    return (int)SystemCallResult(SystemCall2(SysStat64, (long)path, (long)status));
}

/* A working directory outside the process's root the kernel names
   "(unreachable)/...", which is no path: the C library's getcwd fails
   then, and so does this one. */
char* getcwd(char* buffer, unsigned long size) {
    if (SystemCallResult(SystemCall2(SysGetCwd, (long)buffer, (long)size)) < 0) return 0;
    return buffer[0] == '/' ? buffer : 0;
}

long readlink(const char* path, char* buffer, unsigned long size) {
    return SystemCallResult(SystemCall3(SysReadLink, (long)path, (long)buffer, (long)size));
}

int poll(void* entries, unsigned long count, int timeout) {
    return (int)SystemCallResult(SystemCall3(SysPoll, (long)entries, (long)count, timeout));
}
