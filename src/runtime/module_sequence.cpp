// Start-up's initialisation loop over the module table, and Shutdown.
#include "runtime/module_table.h"

#include "platform/kernel32.h"
#include "runtime/failure.h"
#include "runtime/failure_report.h"

int32_t InitialisedCount;

void InitialiseModules() {
    for (int32_t i = 0; i < ModuleCount; ++i) {
        if (ModuleTable[i].initialise != nullptr) ModuleTable[i].initialise();
        InitialisedCount = i + 1;
    }
}

void Shutdown() {
    // The count drops before each finalisation, so one that fails and comes
    // back here is not run again and the ones after it still run.
    while (InitialisedCount > 0) {
        --InitialisedCount;
        if (ModuleTable[InitialisedCount].finalise != nullptr) ModuleTable[InitialisedCount].finalise();
    }
    if (RunErrorRecord.recorded) ReportRunError();
    SetUnhandledExceptionFilter(nullptr);
    ExitProcess(ExitStatus);
}
