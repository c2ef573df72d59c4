// Start-up's initialisation loop over the module table, and Shutdown.
#include "runtime/module_sequence.h"

#include "platform/kernel32.h"
#include "runtime/failure.h"
#include "runtime/failure_report.h"

int32_t InitialisedCount;

namespace {
const RunTimeModule* ModulesInUse;
}  // namespace

void InitialiseModules(const RunTimeModule* modules, int32_t count) {
    ModulesInUse = modules;
    for (int32_t i = 0; i < count; ++i) {
        if (modules[i].initialise != nullptr) modules[i].initialise();
        InitialisedCount = i + 1;
    }
}

void Shutdown() {
    // The count drops before each finalisation, so one that fails and comes
    // back here is not run again and the ones after it still run.
    while (InitialisedCount > 0) {
        --InitialisedCount;
        if (ModulesInUse[InitialisedCount].finalise != nullptr)
            ModulesInUse[InitialisedCount].finalise();
    }
    if (RunErrorRecord.recorded) ReportRunError();
    SetUnhandledExceptionFilter(nullptr);
    ExitProcess(ExitStatus);
}
