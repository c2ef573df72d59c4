// Installing the failure hooks and the reserved failures. The unhandled
// failure reporter comes first and the conversion of run-time errors last:
// until then a run-time error ends the run with the plain run-time error
// report, since the reserved failures it may need do not exist yet.
#include "runtime/failure_services.h"

#include "runtime/failure.h"
#include "runtime/failure_report.h"
#include "runtime/memory_manager.h"
#include "runtime/run_error_codes.h"
#include "runtime/run_error_table.h"

void InitialiseFailureServices() {
    UnhandledFailureHook = ReportUnhandledFailure;
    // Made from the table's rows for the codes they stand for.
    ReservedFailures.outOfMemory = NewFailureFromRow(*FindRunError(RunErrorCodes::OutOfMemory));
    ReservedFailures.invalidPointer =
        NewFailureFromRow(*FindRunError(RunErrorCodes::InvalidPointer));
    RunErrorHook = FailureFromRunError;
}

void FinaliseFailureServices() {
    ReleaseMemory(const_cast<Failure*>(ReservedFailures.invalidPointer));
    ReleaseMemory(const_cast<Failure*>(ReservedFailures.outOfMemory));
    ReservedFailures.invalidPointer = nullptr;
    ReservedFailures.outOfMemory = nullptr;
}
