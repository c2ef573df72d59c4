// A seccomp filter over the test process itself: from the call on, the
// named system calls get `verdict` (SECCOMP_RET_ERRNO | an errno to refuse
// them, SECCOMP_RET_KILL_PROCESS to end the process at the first), every
// other call goes through. There is no undoing it, so a test sets it in a
// process of its own.
#pragma once

#include <initializer_list>

namespace PlatformTest {

// False when the kernel did not take the filter.
bool FilterSystemCalls(std::initializer_list<int> numbers, unsigned verdict);

}  // namespace PlatformTest
