// GlobalAlloc and GlobalLock, and the failure hooks of GlobalAlloc. The
// blocks are never freed: the tool gives none back, so the layer has no
// GlobalFree.
#include <gtest/gtest.h>

#include <cstring>

#include "platform/kernel32.h"
#include "test_hooks.h"

namespace {

// A fixed block, as the memory manager asks for: the handle is the memory.
TEST(GlobalAlloc, GivesAFixedBlockThatLockingHandsBack) {
    HGLOBAL first = GlobalAlloc(GMEM_FIXED, 65536);
    HGLOBAL second = GlobalAlloc(GMEM_FIXED, 65536);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(GlobalLock(first), first);
    unsigned char* a = static_cast<unsigned char*>(GlobalLock(first));
    unsigned char* b = static_cast<unsigned char*>(GlobalLock(second));
    std::memset(a, 0xAB, 65536);
    std::memset(b, 0xCD, 65536);
    EXPECT_EQ(a[0], 0xAB);
    EXPECT_EQ(a[65535], 0xAB);
}

// Which of the first six requests fail.
std::string FailurePattern() {
    std::string pattern;
    for (int i = 0; i < 6; ++i) {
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
    PlatformFailGlobalAllocAt(3);
    EXPECT_EQ(FailurePattern(), "..F...");
    PlatformFailGlobalAllocFrom(4);
    EXPECT_EQ(FailurePattern(), "...FFF");
    PlatformFailGlobalAllocAt(0);
    EXPECT_EQ(FailurePattern(), "......");
}

}  // namespace
