#include "own_program.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace PlatformTest {

std::string OwnProgramPath() {
    char buffer[PATH_MAX];
    const ssize_t length = readlink("/proc/self/exe", buffer, sizeof buffer);
    // readlink adds no terminating zero, so the length must be given; a failed read gives an empty
    // string.
    return std::string(buffer, length > 0 ? static_cast<std::size_t>(length) : 0);
}

int RunThisTestAgain(const std::string& folder, const std::string& started, const char* variable,
                     const std::string& value, StartBy by) {
    const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string filter =
        std::string("--gtest_filter=") + test->test_suite_name() + "." + test->name();
    const pid_t child = fork();
    if (child == 0) {
        if (chdir(folder.c_str()) != 0) _exit(126);
        setenv(variable, value.c_str(), 1);
        char* argv[] = {const_cast<char*>(started.c_str()), filter.data(), nullptr};
        if (by == StartBy::Descriptor) {
            const int fd = open(started.c_str(), O_RDONLY | O_CLOEXEC);
            if (fd >= 0) fexecve(fd, argv, environ);
        } else {
            execv(started.c_str(), argv);
        }
        _exit(127);
    }
    int status = 0;
    return child > 0 && waitpid(child, &status, 0) == child ? status : -1;
}

}  // namespace PlatformTest
