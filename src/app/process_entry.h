// The process from its first instruction to ExitProcess: start-up, the
// module table with the modules' steps, the driver, Shutdown. Where the
// run-time is wired together and every hook installed.
#pragma once

#include <cstdint>

// The first instruction of the process; it never returns.
extern "C" void ProcessEntry();

// Start-up in its fixed order, then the driver, then Shutdown.
extern "C" [[noreturn]] void StartUp();

struct RunTimeModule {
    void (*initialise)();  // either may be absent
    void (*finalise)();
};

constexpr int32_t ModuleCount = 4;
extern const RunTimeModule ModuleTable[ModuleCount];

// The number of modules whose initialisation has returned.
extern int32_t InitialisedCount;

// Module 1: the memory manager, the standard handles and channels, the
// argument list, no pending I/O error.
void InitialiseCoreServices();

// Module 4: the failure hooks and the reserved failures, and their end.
void InitialiseFailureServices();
void FinaliseFailureServices();

// Ends every run: the finalisations of the modules whose initialisation
// returned, in reverse order; the run-time error report when one was
// recorded; removal of the fault filter; ExitProcess(ExitStatus). It is the
// ShutdownHook.
[[noreturn]] void Shutdown();
