// The test program itself: the path of its file, and a second run of the
// current test in a process of its own, started another way.
#pragma once

#include <string>

namespace platform_test {

// The target of /proc/self/exe.
std::string OwnProgramPath();

// Runs the current test once more in a child process, from `folder`, by
// the path `started` (absolute, or relative to `folder`), with `variable`
// set in its environment, by which the test knows it is the second run.
// Returns the child's wait status, -1 when it could not be waited for.
int RunThisTestAgain(const std::string& folder, const std::string& started, const char* variable);

}  // namespace platform_test
