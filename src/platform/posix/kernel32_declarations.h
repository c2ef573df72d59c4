// Declarations of the kernel32 subset that the tool uses, implemented on
// POSIX by the files beside this one. Names, types and constants are the
// ones the tool's code is written against, so the same source builds for
// Windows against the real kernel32 and for Linux against this layer.
#pragma once

#include <cstddef>
#include <cstdint>

#define WINAPI

typedef int BOOL;
typedef unsigned long DWORD;
typedef long LONG;
typedef unsigned int UINT;
typedef void* HANDLE;
typedef void* HMODULE;
typedef void* HGLOBAL;
typedef void* LPVOID;
typedef const void* LPCVOID;
typedef char* LPSTR;
typedef const char* LPCSTR;
typedef DWORD* LPDWORD;
typedef std::size_t SIZE_T;

#define TRUE 1
#define FALSE 0

#define INVALID_HANDLE_VALUE (reinterpret_cast<HANDLE>(static_cast<std::intptr_t>(-1)))

#define STD_INPUT_HANDLE (static_cast<DWORD>(-10))
#define STD_OUTPUT_HANDLE (static_cast<DWORD>(-11))
#define STD_ERROR_HANDLE (static_cast<DWORD>(-12))

#define FILE_TYPE_UNKNOWN 0x0000
#define FILE_TYPE_DISK 0x0001
#define FILE_TYPE_CHAR 0x0002
#define FILE_TYPE_PIPE 0x0003

#define GENERIC_WRITE 0x40000000UL
#define CREATE_ALWAYS 2
#define FILE_ATTRIBUTE_NORMAL 0x00000080

#define ERROR_SUCCESS 0
#define ERROR_PATH_NOT_FOUND 3
#define ERROR_TOO_MANY_OPEN_FILES 4
#define ERROR_ACCESS_DENIED 5
#define ERROR_INVALID_HANDLE 6
#define ERROR_NOT_ENOUGH_MEMORY 8
#define ERROR_WRITE_PROTECT 19
#define ERROR_NOT_READY 21
#define ERROR_WRITE_FAULT 29
#define ERROR_SHARING_VIOLATION 32
#define ERROR_FILE_EXISTS 80
#define ERROR_INVALID_PARAMETER 87
#define ERROR_DISK_FULL 112
#define ERROR_INSUFFICIENT_BUFFER 122
#define ERROR_FILENAME_EXCED_RANGE 206
#define ERROR_NO_DATA 232
#define ERROR_PIPE_NOT_CONNECTED 233
#define ERROR_GEN_FAILURE 31
#define ERROR_NOT_SUPPORTED 50
#define ERROR_MOD_NOT_FOUND 126
#define ERROR_FILE_TOO_LARGE 223
#define ERROR_INVALID_FLAGS 1004
#define ERROR_CANT_RESOLVE_FILENAME 1921

#define GMEM_FIXED 0x0000
#define GMEM_MOVEABLE 0x0002
#define GMEM_ZEROINIT 0x0040

#define EXCEPTION_CONTINUE_EXECUTION (-1)
#define EXCEPTION_CONTINUE_SEARCH 0

#define EXCEPTION_BREAKPOINT 0x80000003UL
#define EXCEPTION_SINGLE_STEP 0x80000004UL
#define EXCEPTION_ACCESS_VIOLATION 0xC0000005UL
#define EXCEPTION_IN_PAGE_ERROR 0xC0000006UL
#define EXCEPTION_ILLEGAL_INSTRUCTION 0xC000001DUL
#define EXCEPTION_ARRAY_BOUNDS_EXCEEDED 0xC000008CUL
#define EXCEPTION_FLT_DENORMAL_OPERAND 0xC000008DUL
#define EXCEPTION_FLT_DIVIDE_BY_ZERO 0xC000008EUL
#define EXCEPTION_FLT_INEXACT_RESULT 0xC000008FUL
#define EXCEPTION_FLT_INVALID_OPERATION 0xC0000090UL
#define EXCEPTION_FLT_OVERFLOW 0xC0000091UL
#define EXCEPTION_FLT_STACK_CHECK 0xC0000092UL
#define EXCEPTION_FLT_UNDERFLOW 0xC0000093UL
#define EXCEPTION_INT_DIVIDE_BY_ZERO 0xC0000094UL
#define EXCEPTION_INT_OVERFLOW 0xC0000095UL
#define EXCEPTION_PRIV_INSTRUCTION 0xC0000096UL
#define EXCEPTION_STACK_OVERFLOW 0xC00000FDUL

#define EXCEPTION_MAXIMUM_PARAMETERS 15

#define CONTEXT_i386 0x00010000UL
#define CONTEXT_CONTROL (CONTEXT_i386 | 0x1UL)
#define CONTEXT_INTEGER (CONTEXT_i386 | 0x2UL)
#define CONTEXT_SEGMENTS (CONTEXT_i386 | 0x4UL)

typedef struct _SECURITY_ATTRIBUTES {
    DWORD nLength;
    LPVOID lpSecurityDescriptor;
    BOOL bInheritHandle;
} SECURITY_ATTRIBUTES, *LPSECURITY_ATTRIBUTES;

typedef struct _OVERLAPPED OVERLAPPED, *LPOVERLAPPED;

typedef struct _EXCEPTION_RECORD {
    DWORD ExceptionCode;
    DWORD ExceptionFlags;
    struct _EXCEPTION_RECORD* ExceptionRecord;
    LPVOID ExceptionAddress;
    DWORD NumberParameters;
    std::uintptr_t ExceptionInformation[EXCEPTION_MAXIMUM_PARAMETERS];
} EXCEPTION_RECORD, *PEXCEPTION_RECORD;

// The integer registers of an x86 thread; the floating-point and debug
// parts of the Windows record are not used by the tool and left out.
typedef struct _CONTEXT {
    DWORD ContextFlags;
    DWORD SegGs;
    DWORD SegFs;
    DWORD SegEs;
    DWORD SegDs;
    DWORD Edi;
    DWORD Esi;
    DWORD Ebx;
    DWORD Edx;
    DWORD Ecx;
    DWORD Eax;
    DWORD Ebp;
    DWORD Eip;
    DWORD SegCs;
    DWORD EFlags;
    DWORD Esp;
    DWORD SegSs;
} CONTEXT, *PCONTEXT;

typedef struct _EXCEPTION_POINTERS {
    PEXCEPTION_RECORD ExceptionRecord;
    PCONTEXT ContextRecord;
} EXCEPTION_POINTERS, *PEXCEPTION_POINTERS;

typedef LONG(WINAPI* LPTOP_LEVEL_EXCEPTION_FILTER)(EXCEPTION_POINTERS* exceptionInfo);

// C linkage, as kernel32's own functions have: the test hooks wrap some of
// them at link time by their plain names (tests/platform/hooks).
extern "C" {
LPSTR WINAPI GetCommandLineA();
DWORD WINAPI GetModuleFileNameA(HMODULE module, LPSTR fileName, DWORD size);
HANDLE WINAPI GetStdHandle(DWORD stdHandle);
DWORD WINAPI GetFileType(HANDLE file);
// Only the tool's call is made: write access, no sharing, an inheritable
// handle, CREATE_ALWAYS. The other arguments are not looked at.
HANDLE WINAPI CreateFileA(LPCSTR fileName, DWORD desiredAccess, DWORD shareMode,
                          LPSECURITY_ATTRIBUTES securityAttributes, DWORD creationDisposition,
                          DWORD flagsAndAttributes, HANDLE templateFile);
// The count's address is required and no overlapped record is taken, as in
// the tool's call.
BOOL WINAPI WriteFile(HANDLE file, LPCVOID buffer, DWORD bytesToWrite, LPDWORD bytesWritten,
                      LPOVERLAPPED overlapped);
BOOL WINAPI CloseHandle(HANDLE object);
DWORD WINAPI GetLastError();
void WINAPI SetLastError(DWORD errorCode);
LPTOP_LEVEL_EXCEPTION_FILTER WINAPI
SetUnhandledExceptionFilter(LPTOP_LEVEL_EXCEPTION_FILTER filter);
[[noreturn]] void WINAPI ExitProcess(UINT exitCode);
HGLOBAL WINAPI GlobalAlloc(UINT flags, SIZE_T bytes);
LPVOID WINAPI GlobalLock(HGLOBAL memory);
}
