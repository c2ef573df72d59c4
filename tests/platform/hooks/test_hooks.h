// The test hooks of the POSIX layer: they put the tool into situations that
// are hard to make for real. They live only in test binaries (the platform
// and run-time unit tests, the harness's echo program, the fault driver and
// mkkonv-with-test-hooks), linked with -Wl,--wrap on the few kernel32
// functions they intercept (see wrapped_calls.h); the shipped tool has none
// of them. Each hook is also reachable through an environment variable,
// read by PlatformStart in those binaries, so that the black-box tests can
// drive a real binary:
//   MKKONV_TEST_COMMAND_LINE   the exact command line GetCommandLineA returns
//                              (set but empty: the empty command line)
//   MKKONV_TEST_FAIL_GLOBALALLOC=n   the n-th GlobalAlloc request (from 1) fails
//   MKKONV_TEST_FAIL_GLOBALALLOC=n+  the n-th request and every later one fail
//   MKKONV_TEST_CREATEFILE_ERROR=code   every CreateFileA fails with this
//                              Windows error code and touches no file
//   MKKONV_TEST_WRITEFILE_ERROR=code    every WriteFile on a handle that
//                              CreateFileA returned fails with this Windows
//                              error code and writes nothing
//   MKKONV_TEST_WRITEFILE_ERROR=short   every such WriteFile writes only half
//                              of its bytes (rounded down) and succeeds with
//                              that count
//   either WRITEFILE form may end in "@n": then only the n-th WriteFile on
//   such a handle (from 1) is affected, e.g. "112@2" or "short@1".
// Numbers are decimal, or hexadecimal with 0x. A value that does not parse
// is ignored. Standard handles are never affected by the WriteFile hook:
// a full disk or a broken pipe on standard output can be made for real
// (/dev/full, a closed pipe).
#pragma once

#include "platform/kernel32.h"
#include "platform/posix/platform_start.h"

// With the hooks linked in, PlatformStart also applies the environment
// hooks after its own work; hooks whose variable is absent keep their state.

// Replaces what GetCommandLineA returns; nullptr goes back to the joined argv.
void PlatformSetCommandLine(const char* commandLine);

// While true, GetCommandLineA gives no line at all, as the layer does when
// it has no memory to join the arguments.
void PlatformFailCommandLine(bool fail);

// While true, GetModuleFileNameA fails as when memory runs out: it returns
// 0 with ERROR_NOT_ENOUGH_MEMORY and leaves the buffer alone.
void PlatformFailGetModuleFileName(bool fail);

// Makes the n-th GlobalAlloc request from now on (counting from 1) fail;
// 0 turns failing off. GlobalAlloc then returns NULL with ERROR_NOT_ENOUGH_MEMORY.
void PlatformFailGlobalAllocAt(long request);

// Like PlatformFailGlobalAllocAt, but the n-th request and all later ones fail.
void PlatformFailGlobalAllocFrom(long request);

// The bytes of the latest GlobalAlloc request, refused or not, since either
// of the two above was called; 0 when there was none.
SIZE_T PlatformLatestGlobalAllocRequest();

// Makes every CreateFileA fail with `code` without touching the file
// system; 0 turns failing off.
void PlatformFailCreateFile(DWORD code);

// Makes WriteFile on handles that CreateFileA returned (and CloseHandle
// has not closed yet) fail with `code`,
// writing nothing: every such call when `call` is 0, otherwise only the
// call-th one from now on (counting from 1). Code 0 turns the hook off.
void PlatformFailFileWrites(DWORD code, long call);

// Makes WriteFile on such handles write only half of the bytes and report
// success with that count; `call` as above.
void PlatformShortenFileWrites(long call);

// What the latest CreateFileA was given, with the security attributes as
// they were at the call (the caller's structure is gone by the time a test
// looks). The layer itself ignores everything but the name, so only this
// record shows whether the run-time passes what Windows is to get.
struct RecordedCreateFile {
    char fileName[260];  // cut to 259 bytes
    DWORD desiredAccess;
    DWORD shareMode;
    bool withSecurityAttributes;
    SECURITY_ATTRIBUTES securityAttributes;  // when given
    DWORD creationDisposition;
    DWORD flagsAndAttributes;
    HANDLE templateFile;
};

// The record of the latest CreateFileA call, refused ones included; all
// zero before the first.
const RecordedCreateFile& PlatformLatestCreateFile();
