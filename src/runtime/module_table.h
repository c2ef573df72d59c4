// The run-time modules that start-up initialises in order and Shutdown
// finalises in reverse.
#pragma once

#include <cstdint>

struct RunTimeModule {
    void (*initialise)();
    void (*finalise)();
};

constexpr int32_t ModuleCount = 4;
extern const RunTimeModule ModuleTable[ModuleCount];
extern int32_t InitialisedCount;

// Runs each module's initialisation and counts it once it has returned.
void InitialiseModules();

// Ends every run: finalisations, the run-time error report when one was
// recorded, removal of the fault filter, ExitProcess(ExitStatus).
[[noreturn]] void Shutdown();
