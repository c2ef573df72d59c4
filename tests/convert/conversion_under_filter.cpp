// The child side of the trap tests: the run-time error hook ends the
// process with the error's code as its status.
#include "conversion_under_filter.h"

#include "convert/point_conversion.h"
#include "platform/kernel32.h"
#include "runtime/failure.h"
#include "runtime/fault_filter.h"
#include "runtime/fpu_control.h"

namespace {
const Failure* ExitWithCode(uint32_t code) { ExitProcess(code); }
}  // namespace

void ConvertUnderTheFaultFilter(int32_t mm) {
    RunErrorHook = ExitWithCode;
    SetUnhandledExceptionFilter(FaultFilter);
    SavedStackSegment = ReadStackSegment();
    ResetFpu();
    MillimetresToPoints(mm);
    ExitProcess(0);
}
