#include "write_hook.h"

#include <cstddef>
#include <sys/types.h>

extern "C" ssize_t __real_write(int fd, const void* data, std::size_t count);

namespace {

bool stallNext = false;
int countedDescriptor = -1;
long counted = 0;

}  // namespace

extern "C" ssize_t __wrap_write(int fd, const void* data, std::size_t count) {
    if (fd == countedDescriptor) ++counted;
    // An empty write leaves the stall waiting.
    if (stallNext && count > 0) {
        stallNext = false;
        return 0;
    }
    return __real_write(fd, data, count);
}

namespace PlatformTest {

void StallNextWrite() { stallNext = true; }

void CountWritesTo(int fd) {
    countedDescriptor = fd;
    counted = 0;
}

long CountedWrites() { return counted; }

}  // namespace PlatformTest
