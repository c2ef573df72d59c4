// ExitProcess: the code that a POSIX parent sees.
#include <gtest/gtest.h>

#include "platform/kernel32.h"

namespace {

TEST(ExitProcess, ParentSeesTheLowEightBits) {
    EXPECT_EXIT(ExitProcess(217), ::testing::ExitedWithCode(217), "");
    // 0x100 + 5 is 261, of which the low eight bits are 5.
    EXPECT_EXIT(ExitProcess(0x100 + 5), ::testing::ExitedWithCode(5), "");
}

}  // namespace
