// GlobalAlloc and GlobalLock as the memory manager calls them: a fixed
// block of the size asked for, or none when memory runs out. The blocks
// are never freed: the tool gives none back, so the layer has no
// GlobalFree.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "malloc_hook.h"
#include "platform/kernel32.h"

namespace {

struct Block {
    unsigned char* data;
    SIZE_T size;
};

// The memory manager's chunks, a large block of its own, and small ones;
// each filled, then each checked: aligned to 8 bytes as Windows gives a
// fixed block, apart from the others and holding its own bytes.
TEST(GlobalAlloc, FixedBlocksAreAlignedDisjointAndWritable) {
    const SIZE_T sizes[] = {65536, 65536, 16, 300 * 1024, 24, 65536};
    std::vector<Block> blocks;
    for (SIZE_T size : sizes) {
        HGLOBAL handle = GlobalAlloc(GMEM_FIXED, size);
        ASSERT_NE(handle, nullptr) << size;
        auto* data = static_cast<unsigned char*>(GlobalLock(handle));
        ASSERT_NE(data, nullptr) << size;
        EXPECT_EQ(reinterpret_cast<std::uintptr_t>(data) % 8, 0u) << size;
        std::fill(data, data + size, static_cast<unsigned char>(blocks.size() + 1));
        blocks.push_back({data, size});
    }
    for (std::size_t i = 0; i < blocks.size(); ++i) {
        const Block& block = blocks[i];
        EXPECT_EQ(std::count(block.data, block.data + block.size, i + 1),
                  static_cast<long>(block.size))
            << "block " << i;
    }
}

// The memory manager turns a null block into its run-time error 203.
TEST(GlobalAlloc, NoMemoryLeftIsNoBlock) {
    PlatformTest::FailMalloc(true);
    HGLOBAL handle = GlobalAlloc(GMEM_FIXED, 65536);
    PlatformTest::FailMalloc(false);
    EXPECT_EQ(handle, nullptr);
}

}  // namespace
