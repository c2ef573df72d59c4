// The standard handles as start-up takes them.
#include "runtime/standard_handles.h"

#include <gtest/gtest.h>

namespace {

TEST(StandardHandles, AreTheSystemsAndNoOtherHandleIsOne) {
    TakeStandardHandles();
    EXPECT_EQ(StandardInput, GetStdHandle(STD_INPUT_HANDLE));
    EXPECT_EQ(StandardOutput, GetStdHandle(STD_OUTPUT_HANDLE));
    EXPECT_EQ(StandardError, GetStdHandle(STD_ERROR_HANDLE));
    for (HANDLE handle : {StandardInput, StandardOutput, StandardError})
        EXPECT_TRUE(IsStandardHandle(handle));
    EXPECT_FALSE(IsStandardHandle(INVALID_HANDLE_VALUE));
    EXPECT_FALSE(IsStandardHandle(nullptr));
    EXPECT_FALSE(IsStandardHandle(reinterpret_cast<HANDLE>(0x77)));
}

}  // namespace
