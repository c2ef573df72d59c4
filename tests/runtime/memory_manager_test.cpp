// The memory manager's rules, seen through the addresses it hands out and
// through GlobalAlloc requests made to fail: chunk sizes, blocks of a chunk
// of their own, the reuse of released blocks, and running out at each point.
#include "runtime/memory_manager.h"

#include <gtest/gtest.h>

#include <csetjmp>
#include <cstdint>
#include <vector>

#include "runtime/failure.h"
#include "test_hooks.h"

namespace {

jmp_buf raised;
uint32_t raisedCode;

// Stands in for the failure services: a raised run-time error comes back
// to the test instead of ending the process.
const Failure* CatchRunError(uint32_t code) {
    raisedCode = code;
    longjmp(raised, 1);
}

uintptr_t Address(const void* p) { return reinterpret_cast<uintptr_t>(p); }

class MemoryManager : public ::testing::Test {
  protected:
    void SetUp() override {
        InitialiseMemoryManager();
        raisedCode = 0;
        RunErrorHook = CatchRunError;
    }
    void TearDown() override {
        RunErrorHook = nullptr;
        PlatformFailGlobalAllocAt(0);
    }

    // The run-time error that `step` raised, 0 when it returned.
    template <typename Step>
    uint32_t ErrorOf(Step step) {
        raisedCode = 0;
        if (setjmp(raised) == 0) step();
        return raisedCode;
    }
    // Whether `step` asked GlobalAlloc for memory: it fails when it does.
    template <typename Step>
    bool AsksForMemory(Step step) {
        PlatformFailGlobalAllocAt(1);
        const uint32_t code = ErrorOf(step);
        PlatformFailGlobalAllocAt(0);
        EXPECT_TRUE(code == 0 || code == 203) << code;
        return code == 203;
    }
};

TEST_F(MemoryManager, SmallBlocksFollowEachOtherWithAnEightByteHeaderAndRoundedSizes) {
    const struct {
        uint32_t size;
        uint32_t step;
    } rows[] = {{0, 8},   {1, 16},  {7, 16},      {8, 16},     {9, 24},
                {16, 24}, {17, 32}, {1000, 1008}, {1001, 1016}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.size);
        InitialiseMemoryManager();
        char* first = static_cast<char*>(AllocateMemory(row.size));
        char* second = static_cast<char*>(AllocateMemory(1));
        EXPECT_EQ(Address(second) - Address(first), row.step);
        EXPECT_EQ(Address(first) % 8, 0u);
    }
}

TEST_F(MemoryManager, AChunkHolds64KiB) {
    // 65536 / 1008 = 65 blocks of 1000 bytes fit, the 66th needs a new chunk.
    EXPECT_TRUE(AsksForMemory([] { AllocateMemory(1000); }));
    InitialiseMemoryManager();
    AllocateMemory(1000);
    for (int i = 1; i < 65; ++i) EXPECT_FALSE(AsksForMemory([] { AllocateMemory(1000); })) << i;
    EXPECT_TRUE(AsksForMemory([] { AllocateMemory(1000); }));
    // What is left at the end of a chunk still serves a block that fits.
    InitialiseMemoryManager();
    for (int i = 0; i < 65; ++i) AllocateMemory(1000);
    EXPECT_FALSE(AsksForMemory([] { AllocateMemory(65536 - 65 * 1008 - 8); }));
    EXPECT_TRUE(AsksForMemory([] { AllocateMemory(0); }));
}

TEST_F(MemoryManager, BlocksFromAQuarterChunkGetAChunkOfTheirOwn) {
    AllocateMemory(8);
    // 16368 bytes and the header take 16376, below a quarter: from the chunk.
    char* before = static_cast<char*>(AllocateMemory(8));
    EXPECT_FALSE(AsksForMemory([] { AllocateMemory(16368); }));
    char* after = static_cast<char*>(AllocateMemory(8));
    EXPECT_EQ(Address(after) - Address(before), 16u + 16376u);
    // 16369 rounds to 16376, and with the header it is a quarter chunk.
    EXPECT_TRUE(AsksForMemory([] { AllocateMemory(16369); }));
    AllocateMemory(16369);
    char* next = static_cast<char*>(AllocateMemory(8));
    EXPECT_EQ(Address(next) - Address(after), 16u) << "the chunk goes on after a large block";
}

TEST_F(MemoryManager, AReleasedBlockOfTheChunkGivesNoRoomBack) {
    // Neither the newest block nor an older one: the next block follows
    // the last one handed out.
    void* a = AllocateMemory(24);
    void* b = AllocateMemory(24);
    ReleaseMemory(b);
    void* c = AllocateMemory(8);
    EXPECT_EQ(Address(c), Address(b) + 32);
    ReleaseMemory(a);
    EXPECT_EQ(Address(AllocateMemory(8)), Address(c) + 16);
    ReleaseMemory(nullptr);
}

TEST_F(MemoryManager, AReleasedLargeBlockBecomesTheRoomForWhatFollows) {
    // 16376 bytes and the header are a quarter chunk exactly, the least
    // that has a chunk of its own. After a block of 100, the rest of the
    // room takes the blocks `fill`, to its last byte.
    const struct {
        uint32_t size;
        std::vector<uint32_t> fill;
    } rows[] = {{16376, {16264}}, {40000, {15000, 15000, 9000, 864}}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.size);
        InitialiseMemoryManager();
        // Leave less room in the chunk than the large block has.
        AllocateMemory(8);
        void* newestOfTheChunk = nullptr;
        for (int i = 0; i < 4; ++i) newestOfTheChunk = AllocateMemory(15000);
        char* large = static_cast<char*>(AllocateMemory(row.size));
        ReleaseMemory(large);
        // Released now, the old chunk's last block gives nothing back: the
        // room stays the large block's.
        ReleaseMemory(newestOfTheChunk);
        char* first = static_cast<char*>(AllocateMemory(100));
        EXPECT_EQ(first, large);
        EXPECT_FALSE(AsksForMemory([&] {
            for (uint32_t size : row.fill) AllocateMemory(size);
        }));
        EXPECT_TRUE(AsksForMemory([] { AllocateMemory(0); }));
    }
}

TEST_F(MemoryManager, AReleasedLargeBlockWithNoMoreRoomThanTheChunkIsLeft) {
    char* small = static_cast<char*>(AllocateMemory(8));
    char* large = static_cast<char*>(AllocateMemory(20000));
    ReleaseMemory(large);
    EXPECT_EQ(Address(AllocateMemory(8)), Address(small) + 16);
    // The chunk's room brought down to 16384 bytes, a quarter chunk: a large
    // block of just that size, released, leaves the chunk's room in use.
    InitialiseMemoryManager();
    AllocateMemory(8);
    for (int i = 0; i < 3; ++i) AllocateMemory(16368);
    char* last = static_cast<char*>(AllocateMemory(0));
    large = static_cast<char*>(AllocateMemory(16376));
    ReleaseMemory(large);
    EXPECT_EQ(Address(AllocateMemory(8)), Address(last) + 8);
}

TEST_F(MemoryManager, AReleasedSmallBlockIsNoRoomEvenWhenTheChunkHasLess) {
    void* older = AllocateMemory(1000);
    for (int i = 1; i < 65; ++i) AllocateMemory(1000);  // 16 bytes of room left
    ReleaseMemory(older);
    EXPECT_NE(AllocateMemory(8), older);
}

TEST_F(MemoryManager, ReleasingWhatItDidNotHandOutIsAnInvalidPointer) {
    void* block = AllocateMemory(16);
    void* other = AllocateMemory(16);
    ReleaseMemory(block);
    EXPECT_EQ(ErrorOf([&] { ReleaseMemory(block); }), 204u) << "released twice";
    uint32_t notABlock[4] = {16, 0x4B4F4C43, 0, 0};
    EXPECT_EQ(ErrorOf([&] { ReleaseMemory(&notABlock[2]); }), 204u);
    notABlock[1] = 0x4B4F4C42;
    EXPECT_EQ(ErrorOf([&] { ReleaseMemory(&notABlock[2]); }), 0u)
        << "a live header is taken as one";
    EXPECT_EQ(ErrorOf([&] { ReleaseMemory(other); }), 0u);
}

TEST_F(MemoryManager, PermanentBytesTakeNoHeaderAndNoAlignment) {
    char* block = static_cast<char*>(AllocateMemory(8));
    char* bytes = AllocatePermanentBytes(3);
    EXPECT_EQ(bytes, block + 8);
    EXPECT_EQ(AllocatePermanentBytes(1), bytes + 3);
    // The next block is aligned again; the block before gives no room back.
    char* aligned = static_cast<char*>(AllocateMemory(8));
    EXPECT_EQ(Address(aligned), Address(bytes) + 8 + 8);
    char* beforeBytes = static_cast<char*>(AllocateMemory(8));
    AllocatePermanentBytes(2);
    ReleaseMemory(beforeBytes);
    EXPECT_NE(AllocateMemory(8), beforeBytes);
    // Large permanent bytes get a chunk of their own, small ones a new chunk when full.
    EXPECT_TRUE(AsksForMemory([] { AllocatePermanentBytes(16384); }));
    EXPECT_FALSE(AsksForMemory([] { AllocatePermanentBytes(16383); }));
    InitialiseMemoryManager();
    EXPECT_TRUE(AsksForMemory([] { AllocatePermanentBytes(1); }));
    AllocatePermanentBytes(1);
    for (int i = 0; i < 4; ++i) AllocatePermanentBytes(16383);
    EXPECT_FALSE(AsksForMemory([] { AllocatePermanentBytes(3); }));
    EXPECT_TRUE(AsksForMemory([] { AllocatePermanentBytes(1); }));
}

TEST_F(MemoryManager, RunningOutIsRunError203AtEachPoint) {
    const struct {
        const char* what;
        void (*step)();
    } rows[] = {
        {"first chunk", [] { AllocateMemory(8); }},
        {"chunk of its own", [] { AllocateMemory(50000); }},
        {"permanent bytes", [] { AllocatePermanentBytes(8); }},
        {"large permanent bytes", [] { AllocatePermanentBytes(50000); }},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        InitialiseMemoryManager();
        PlatformFailGlobalAllocAt(1);
        EXPECT_EQ(ErrorOf(row.step), 203u);
        PlatformFailGlobalAllocAt(0);
    }
    // A size beyond what a block can have never reaches GlobalAlloc; the
    // largest that a block can have does, with its header.
    InitialiseMemoryManager();
    PlatformFailGlobalAllocAt(1);
    EXPECT_EQ(ErrorOf([] { AllocateMemory(0x7FFFFFE8u); }), 203u);
    EXPECT_EQ(PlatformLatestGlobalAllocRequest(), 0x7FFFFFF0u);
    PlatformFailGlobalAllocAt(1);
    EXPECT_EQ(ErrorOf([] { AllocateMemory(0x7FFFFFE8u + 1); }), 203u);
    EXPECT_EQ(ErrorOf([] { AllocateMemory(0xFFFFFFFFu); }), 203u);
    EXPECT_EQ(PlatformLatestGlobalAllocRequest(), 0u);
}

}  // namespace
