// The functions of the POSIX layer that the hooks intercept. The hook
// binaries are linked with -Wl,--wrap=<symbol> for each of them (the list
// in CMakeLists.txt beside this file): every call of <symbol> then goes to
// __wrap_<symbol>, defined by a hook, and __real_<symbol> is the layer's
// own function. The layer's functions have C++ linkage, so the symbols are
// their mangled names; a name that does not match leaves a __wrap_ symbol
// undefined and the link fails.
#pragma once

#include "platform/kernel32.h"

#define MKKONV_WRAPPED(name, symbol)                                        \
    name __asm__("__wrap_" symbol)
#define MKKONV_REAL(name, symbol) name __asm__("__real_" symbol)

#define MKKONV_SYMBOL_GETCOMMANDLINEA "_Z15GetCommandLineAv"
#define MKKONV_SYMBOL_GLOBALALLOC "_Z11GlobalAllocjj"
#define MKKONV_SYMBOL_CREATEFILEA "_Z11CreateFileAPKcmmP20_SECURITY_ATTRIBUTESmmPv"
#define MKKONV_SYMBOL_WRITEFILE "_Z9WriteFilePvPKvmPmP11_OVERLAPPED"
#define MKKONV_SYMBOL_PLATFORMSTART "_Z13PlatformStartiPPc"

namespace hooks {

LPSTR MKKONV_REAL(RealGetCommandLineA(), MKKONV_SYMBOL_GETCOMMANDLINEA);
HGLOBAL MKKONV_REAL(RealGlobalAlloc(UINT flags, SIZE_T bytes), MKKONV_SYMBOL_GLOBALALLOC);
HANDLE MKKONV_REAL(RealCreateFileA(LPCSTR fileName, DWORD desiredAccess, DWORD shareMode,
                                   LPSECURITY_ATTRIBUTES securityAttributes,
                                   DWORD creationDisposition, DWORD flagsAndAttributes,
                                   HANDLE templateFile),
                   MKKONV_SYMBOL_CREATEFILEA);
BOOL MKKONV_REAL(RealWriteFile(HANDLE file, LPCVOID buffer, DWORD bytesToWrite,
                               LPDWORD bytesWritten, LPOVERLAPPED overlapped),
                 MKKONV_SYMBOL_WRITEFILE);
void MKKONV_REAL(RealPlatformStart(int argc, char** argv), MKKONV_SYMBOL_PLATFORMSTART);

}  // namespace hooks
