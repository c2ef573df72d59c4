// The file hooks: CreateFileA refused with a given code, and WriteFile on
// the files CreateFileA opened refused or shortened, at every call or at
// one. Standard handles and every other descriptor are left alone.
#include "platform/posix/handle_encoding.h"
#include "test_hooks.h"
#include "wrapped_calls.h"

namespace {

DWORD injectedCreateError = 0;
RecordedCreateFile latestCreate = {};

void Record(LPCSTR fileName, DWORD desiredAccess, DWORD shareMode,
            LPSECURITY_ATTRIBUTES securityAttributes, DWORD creationDisposition,
            DWORD flagsAndAttributes, HANDLE templateFile) {
    latestCreate = RecordedCreateFile{};
    for (unsigned i = 0;
         fileName != nullptr && fileName[i] != 0 && i + 1 < sizeof latestCreate.fileName; ++i)
        latestCreate.fileName[i] = fileName[i];
    latestCreate.desiredAccess = desiredAccess;
    latestCreate.shareMode = shareMode;
    latestCreate.withSecurityAttributes = securityAttributes != nullptr;
    if (securityAttributes != nullptr) latestCreate.securityAttributes = *securityAttributes;
    latestCreate.creationDisposition = creationDisposition;
    latestCreate.flagsAndAttributes = flagsAndAttributes;
    latestCreate.templateFile = templateFile;
}

// Which descriptors hold a file that CreateFileA opened, from its return
// until CloseHandle; one beyond the table is never affected.
constexpr int TrackedDescriptors = 1024;
bool createdFile[TrackedDescriptors] = {};

void Track(int fd, bool created) {
    if (fd >= 0 && fd < TrackedDescriptors) createdFile[fd] = created;
}

bool IsCreatedFile(int fd) { return fd >= 0 && fd < TrackedDescriptors && createdFile[fd]; }

enum class WriteFault { None, Fail, Shorten };

WriteFault fault = WriteFault::None;
DWORD faultCode = 0;
long faultCall = 0;       // 0: every call
long fileWriteCalls = 0;  // WriteFile calls on created files since the hook was set

void SetFault(WriteFault kind, DWORD code, long call) {
    fault = kind;
    faultCode = code;
    faultCall = call;
    fileWriteCalls = 0;
}

// The fault that applies to this call, counting it when it goes to a file.
WriteFault FaultFor(int fd) {
    if (fault == WriteFault::None || !IsCreatedFile(fd)) return WriteFault::None;
    ++fileWriteCalls;
    if (faultCall != 0 && fileWriteCalls != faultCall) return WriteFault::None;
    return fault;
}

}  // namespace

const RecordedCreateFile& PlatformLatestCreateFile() { return latestCreate; }

void PlatformFailCreateFile(DWORD code) { injectedCreateError = code; }

void PlatformFailFileWrites(DWORD code, long call) {
    SetFault(code == 0 ? WriteFault::None : WriteFault::Fail, code, call);
}

void PlatformShortenFileWrites(long call) { SetFault(WriteFault::Shorten, 0, call); }

HANDLE hooks::HookedCreateFileA(LPCSTR fileName, DWORD desiredAccess, DWORD shareMode,
                                LPSECURITY_ATTRIBUTES securityAttributes, DWORD creationDisposition,
                                DWORD flagsAndAttributes, HANDLE templateFile) {
    Record(fileName, desiredAccess, shareMode, securityAttributes, creationDisposition,
           flagsAndAttributes, templateFile);
    if (injectedCreateError != 0) {
        SetLastError(injectedCreateError);
        return INVALID_HANDLE_VALUE;
    }
    HANDLE file = RealCreateFileA(fileName, desiredAccess, shareMode, securityAttributes,
                                  creationDisposition, flagsAndAttributes, templateFile);
    Track(DescriptorFromHandle(file), true);
    return file;
}

BOOL hooks::HookedCloseHandle(HANDLE object) {
    Track(DescriptorFromHandle(object), false);
    return RealCloseHandle(object);
}

BOOL hooks::HookedWriteFile(HANDLE file, LPCVOID buffer, DWORD bytesToWrite, LPDWORD bytesWritten,
                            LPOVERLAPPED overlapped) {
    switch (FaultFor(DescriptorFromHandle(file))) {
    case WriteFault::Fail:
        *bytesWritten = 0;
        SetLastError(faultCode);
        return FALSE;
    case WriteFault::Shorten: bytesToWrite /= 2; break;
    case WriteFault::None: break;
    }
    return RealWriteFile(file, buffer, bytesToWrite, bytesWritten, overlapped);
}
