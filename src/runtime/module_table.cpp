// The module table: the run-time modules in the order start-up
// initialises them (see module_sequence.cpp).
#include "runtime/module_table.h"

#include "runtime/core_services.h"
#include "runtime/failure_services.h"

// Modules 2 and 3 have nothing to do in this tool; their places are kept so
// that the failure services stay the last module, as everything depends on.
const RunTimeModule ModuleTable[ModuleCount] = {
    {InitialiseCoreServices, nullptr},
    {nullptr, nullptr},
    {nullptr, nullptr},
    {InitialiseFailureServices, FinaliseFailureServices},
};
