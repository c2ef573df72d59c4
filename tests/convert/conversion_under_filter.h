// Running one conversion the way the tool does, with the fault filter in
// place, in a child process of a test.
#pragma once

#include <cstdint>

// Converts `mm` under the tool's control word and fault filter, then ends
// the process: with status 0 when the conversion returned, with the
// run-time error's code when it trapped.
[[noreturn]] void ConvertUnderTheFaultFilter(int32_t mm);
