// Start-up's initialisation of the run-time modules in table order, and
// Shutdown, which finalises them in reverse and ends every run.
#pragma once

#include <cstdint>

struct RunTimeModule {
    void (*initialise)();  // either may be absent
    void (*finalise)();
};

// The number of modules whose initialisation has returned.
extern int32_t InitialisedCount;

// Runs each module's initialisation and counts it once it has returned;
// the table stays in use for Shutdown.
void InitialiseModules(const RunTimeModule* modules, int32_t count);

// Ends every run: finalisations, the run-time error report when one was
// recorded, removal of the fault filter, ExitProcess(ExitStatus). It is
// what start-up installs as the ShutdownHook.
[[noreturn]] void Shutdown();
