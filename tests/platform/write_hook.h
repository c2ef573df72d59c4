// write as the platform tests see the layer use it: the test binary is
// linked with -Wl,--wrap=write, so that every call from the layer passes
// through here.
#pragma once

namespace platform_test {

// The next write of bytes takes none of them and reports no error, as a
// file that can hold nothing more may do.
void StallNextWrite();

}  // namespace platform_test
