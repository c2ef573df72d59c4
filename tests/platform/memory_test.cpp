// GlobalAlloc and friends, and the failure hooks of GlobalAlloc.
#include <gtest/gtest.h>

#include <cstring>

#include "platform/kernel32.h"
#include "test_hooks.h"

namespace {

TEST(GlobalAlloc, GivesUsableMemoryZeroedOnRequest) {
    HGLOBAL handle = GlobalAlloc(GMEM_FIXED | GMEM_ZEROINIT, 4096);
    ASSERT_NE(handle, nullptr);
    unsigned char* memory = static_cast<unsigned char*>(GlobalLock(handle));
    ASSERT_NE(memory, nullptr);
    for (int i = 0; i < 4096; ++i) ASSERT_EQ(memory[i], 0) << i;
    std::memset(memory, 0xAB, 4096);
    // A request for no bytes must still yield a handle, since null is how failure is reported.
    HGLOBAL empty = GlobalAlloc(GMEM_MOVEABLE, 0);
    EXPECT_NE(empty, nullptr);
}

// Which of the first six requests fail.
std::string FailurePattern() {
    std::string pattern;
    for (int i = 0; i < 6; ++i) {
        // Cleared each time, so that the code left by an earlier refusal cannot pass for this
        // one's.
        SetLastError(0);
        HGLOBAL handle = GlobalAlloc(GMEM_FIXED, 16);
        if (!handle) {
            EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NOT_ENOUGH_MEMORY));
        }
        pattern += handle ? '.' : 'F';
    }
    return pattern;
}

TEST(GlobalAlloc, FailsTheCountedRequestOrAllFromThereOn) {
    // Setting a hook restarts its count, so each pattern begins at request 1: the 3 here refuses
    // only the third, the 4 below refuses the fourth to sixth.
    PlatformFailGlobalAllocAt(3);
    EXPECT_EQ(FailurePattern(), "..F...");
    PlatformFailGlobalAllocFrom(4);
    EXPECT_EQ(FailurePattern(), "...FFF");
    // Also leaves allocation working for the tests that follow.
    PlatformFailGlobalAllocAt(0);
    EXPECT_EQ(FailurePattern(), "......");
}

}  // namespace
