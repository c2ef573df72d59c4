// write as the platform tests see the layer use it: the test binary is
// linked with -Wl,--wrap=write, so that every call from the layer passes
// through here.
#pragma once

namespace PlatformTest {

// The next write of bytes takes none of them and reports no error, as a
// file that can hold nothing more may do.
void StallNextWrite();

// Counts the writes to `fd` from now on, each try that failed included;
// -1 counts none.
void CountWritesTo(int fd);
long CountedWrites();

}  // namespace PlatformTest
