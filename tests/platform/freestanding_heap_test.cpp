// The freestanding build's malloc and free, compiled for the tests with the
// prefix fs_ (see CMakeLists.txt): what the layer above relies on, blocks
// aligned, disjoint and writable, a free that leaves every other block as
// it was, and null when no memory is left.
#include <gtest/gtest.h>

#include <sys/resource.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <string>
#include <vector>

extern "C" {
void* fs_malloc(unsigned long size);
void fs_free(void* block);
}

namespace {

// A block taken, filled with a byte of its own.
struct Block {
    unsigned char* data;
    unsigned long size;
    unsigned char fill;
};

// Alignment for any object, as a C library's malloc gives it on i386.
constexpr std::uintptr_t Alignment = 16;

Block Take(unsigned long size, unsigned char fill) {
    auto* data = static_cast<unsigned char*>(fs_malloc(size));
    if (data != nullptr) std::memset(data, fill, size);
    return {data, size, fill};
}

// What is wrong with the blocks: one that lost its bytes or is not
// aligned, two that overlap; empty when each holds its own bytes, is
// aligned and lies apart from every other.
std::string Problems(std::vector<Block> blocks) {
    std::string problems;
    for (const Block& block : blocks) {
        const std::string which = "the block of " + std::to_string(block.size) + " bytes ";
        if (block.data == nullptr) {
            problems += which + "was not given; ";
            return problems;
        }
        if (reinterpret_cast<std::uintptr_t>(block.data) % Alignment != 0)
            problems += which + "is not aligned; ";
        if (std::count(block.data, block.data + block.size, block.fill) !=
            static_cast<long>(block.size))
            problems += which + "lost its bytes; ";
    }
    std::sort(blocks.begin(), blocks.end(),
              [](const Block& a, const Block& b) { return a.data < b.data; });
    for (std::size_t i = 1; i < blocks.size(); ++i) {
        if (blocks[i - 1].data + blocks[i - 1].size > blocks[i].data)
            problems += "blocks of " + std::to_string(blocks[i - 1].size) + " and " +
                        std::to_string(blocks[i].size) + " bytes overlap; ";
    }
    return problems;
}

// The requests of a run (the memory manager's chunks, the joined command
// line, the batch file's path) and sizes far beyond them.
TEST(FreestandingHeap, BlocksAreAlignedDisjointAndWritable) {
    std::vector<Block> blocks;
    const unsigned long sizes[] = {65536, 36, 1, 100, 1000, 65536, 40, 300 * 1024, 1024 * 1024, 3};
    unsigned char fill = 1;
    for (unsigned long size : sizes) blocks.push_back(Take(size, fill++));
    EXPECT_EQ(Problems(blocks), "");
}

// Blocks of every size taken and freed in a mixed order, the newest and
// older ones; 0 when every block still taken kept its bytes and lies apart
// from the others, whatever was freed before or beside it.
int TakeAndFreeInTurn() {
    const unsigned long sizes[] = {1, 16, 30, 100, 250, 1000, 2000, 5000, 65536, 70000, 300 * 1024};
    std::vector<Block> taken;
    unsigned seed = 2024;
    auto next = [&seed](unsigned range) {
        seed = seed * 1103515245u + 12345u;
        return (seed >> 16) % range;
    };
    for (int step = 0; step < 600; ++step) {
        if (taken.size() < 4 || (taken.size() < 40 && next(3) != 0)) {
            const unsigned long size = sizes[next(std::size(sizes))];
            taken.push_back(Take(size, static_cast<unsigned char>(step % 251 + 1)));
        } else {
            const std::size_t index =
                next(2) == 0 ? taken.size() - 1 : next(static_cast<unsigned>(taken.size()));
            fs_free(taken[index].data);
            taken.erase(taken.begin() + static_cast<long>(index));
        }
    }
    fs_free(nullptr);
    const std::string problems = Problems(taken);
    std::fputs(problems.c_str(), stderr);
    return problems.empty() ? 0 : 1;
}

// In a process of its own, which starts from an empty heap.
TEST(FreestandingHeap, AFreeLeavesEveryOtherBlockAsItWas) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(std::_Exit(TakeAndFreeInTurn()), ::testing::ExitedWithCode(0), "");
}

// Where no memory can be had, malloc gives null, for a size that rounding
// would wrap to a small one as well, and the blocks it gave before stay as
// they were. In a child process, whose address space is capped.
TEST(FreestandingHeap, NoMemoryLeftGivesNull) {
    EXPECT_EXIT(
        {
            const Block kept = Take(1000, 'k');
            rlimit cap;
            getrlimit(RLIMIT_AS, &cap);
            cap.rlim_cur = 0;
            setrlimit(RLIMIT_AS, &cap);  // no mapping succeeds from here on
            const bool refused = fs_malloc(16 * 1024 * 1024) == nullptr &&
                                 fs_malloc(0x7FFF0001ul) == nullptr &&
                                 fs_malloc(0xFFFFFFFFul) == nullptr;
            const bool intact = std::count(kept.data, kept.data + 1000, 'k') == 1000;
            std::_Exit(refused && intact ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

}  // namespace
