// The test program itself: the path of its file, and a second run of the
// current test in a process of its own, started another way.
#pragma once

#include <string>

namespace PlatformTest {

// The target of /proc/self/exe.
std::string OwnProgramPath();

// How a second run is started: by a path, or by a descriptor open on the
// file (fexecve), where exec is given no path of the file at all.
enum class StartBy { Path, Descriptor };

// Runs the current test once more in a child process, from `folder`, by
// the path `started` (absolute, or relative to `folder`), with `variable`
// set to `value` in its environment, by which the test knows it is the
// second run. Returns the child's wait status, -1 when it could not be
// waited for.
int RunThisTestAgain(const std::string& folder, const std::string& started, const char* variable,
                     const std::string& value = "1", StartBy by = StartBy::Path);

}  // namespace PlatformTest
