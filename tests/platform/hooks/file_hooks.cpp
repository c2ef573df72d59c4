// The file hooks: CreateFileA refused with a given code, and WriteFile on
// the files CreateFileA opened refused or shortened, at every call or at
// one. Standard handles are left alone.
#include "platform/posix/created_files.h"
#include "platform/posix/handle_encoding.h"
#include "test_hooks.h"
#include "wrapped_calls.h"

namespace {

DWORD injectedCreateError = 0;

enum class WriteFault { None, Fail, Shorten };

WriteFault fault = WriteFault::None;
DWORD faultCode = 0;
long faultCall = 0;      // 0: every call
long fileWriteCalls = 0; // WriteFile calls on created files since the hook was set

void SetFault(WriteFault kind, DWORD code, long call) {
    fault = kind;
    faultCode = code;
    faultCall = call;
    fileWriteCalls = 0;
}

// The fault that applies to this call, counting it when it goes to a file.
WriteFault FaultFor(int fd) {
    if (fault == WriteFault::None || platform::CreatedFileType(fd) == FILE_TYPE_UNKNOWN)
        return WriteFault::None;
    ++fileWriteCalls;
    if (faultCall != 0 && fileWriteCalls != faultCall) return WriteFault::None;
    return fault;
}

}  // namespace

void PlatformFailCreateFile(DWORD code) {
    injectedCreateError = code;
}

void PlatformFailFileWrites(DWORD code, long call) {
    SetFault(code == 0 ? WriteFault::None : WriteFault::Fail, code, call);
}

void PlatformShortenFileWrites(long call) {
    SetFault(WriteFault::Shorten, 0, call);
}

HANDLE MKKONV_WRAPPED(HookedCreateFileA(LPCSTR fileName, DWORD desiredAccess, DWORD shareMode,
                                        LPSECURITY_ATTRIBUTES securityAttributes,
                                        DWORD creationDisposition, DWORD flagsAndAttributes,
                                        HANDLE templateFile),
                      MKKONV_SYMBOL_CREATEFILEA);

HANDLE HookedCreateFileA(LPCSTR fileName, DWORD desiredAccess, DWORD shareMode,
                         LPSECURITY_ATTRIBUTES securityAttributes, DWORD creationDisposition,
                         DWORD flagsAndAttributes, HANDLE templateFile) {
    if (injectedCreateError != 0) {
        SetLastError(injectedCreateError);
        return INVALID_HANDLE_VALUE;
    }
    return hooks::RealCreateFileA(fileName, desiredAccess, shareMode, securityAttributes,
                                  creationDisposition, flagsAndAttributes, templateFile);
}

BOOL MKKONV_WRAPPED(HookedWriteFile(HANDLE file, LPCVOID buffer, DWORD bytesToWrite,
                                    LPDWORD bytesWritten, LPOVERLAPPED overlapped),
                    MKKONV_SYMBOL_WRITEFILE);

BOOL HookedWriteFile(HANDLE file, LPCVOID buffer, DWORD bytesToWrite, LPDWORD bytesWritten,
                     LPOVERLAPPED overlapped) {
    // A call the layer refuses anyway (a bad handle, an OVERLAPPED) is not
    // counted, as the layer never got to write.
    const int fd = platform::DescriptorFromHandle(file);
    if (fd >= 0 && !overlapped) {
        switch (FaultFor(fd)) {
        case WriteFault::Fail:
            if (bytesWritten) *bytesWritten = 0;
            SetLastError(faultCode);
            return FALSE;
        case WriteFault::Shorten: bytesToWrite /= 2; break;
        case WriteFault::None: break;
        }
    }
    return hooks::RealWriteFile(file, buffer, bytesToWrite, bytesWritten, overlapped);
}
