// The module table: where the run-time's modules are wired together, in
// the order start-up initialises them and the reverse of the order in
// which Shutdown finalises them.
#include "app/module_table.h"

#include "runtime/core_services.h"
#include "runtime/failure_services.h"

// Modules 2 and 3 have nothing to do in this tool; their places are kept so
// that the failure services stay the last module, as everything depends on:
// until their initialisation has returned, a run-time error ends the run
// with the plain run-time error report.
const RunTimeModule ModuleTable[ModuleCount] = {
    {InitialiseCoreServices, nullptr},
    {nullptr, nullptr},
    {nullptr, nullptr},
    {InitialiseFailureServices, FinaliseFailureServices},
};
