// The freestanding build's malloc and free, compiled for the tests with the
// prefix fs_ (see CMakeLists.txt) and started from an empty area in every
// case: where blocks lie, which room a free gives back, and what happens
// when no memory is left.
#include <gtest/gtest.h>

#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>

extern "C" {
void* fs_malloc(unsigned long size);
void fs_free(void* block);
void fs_heap_reset(void);
char* fs_heap_area(void);
}

namespace {

constexpr long AreaSize = 256 * 1024;
constexpr long SmallZoneSize = 2 * 1024;
constexpr long OwnPages = -1;  // not in the area: pages of its own

class FreestandingHeap : public ::testing::Test {
  protected:
    void SetUp() override { fs_heap_reset(); }
    void TearDown() override { fs_heap_reset(); }

    // Where a block lies: its offset in the area, or OwnPages.
    static long Where(const void* block) {
        const long offset = static_cast<const char*>(block) - fs_heap_area();
        return offset >= 0 && offset < AreaSize ? offset : OwnPages;
    }
};

bool Mapped(const void* block) {
    auto page = reinterpret_cast<std::uintptr_t>(block) & ~std::uintptr_t{4095};
    unsigned char resident;
    return mincore(reinterpret_cast<void*>(page), 1, &resident) == 0;
}

// The conversion run's requests and the ones that cross each boundary,
// each with the offset it must get: 16 bytes of header, sizes rounded to
// 16, the small zone first, then the rest of the area.
TEST_F(FreestandingHeap, PlacesEachBlockInItsZone) {
    constexpr long restAfterChunk =
        AreaSize - SmallZoneSize - 65568;  // once the chunk and a block of 0 are carved
    const struct {
        unsigned long size;
        long offset;
    } rows[] = {
        {65536, SmallZoneSize + 16},           // the memory manager's chunk: after the small zone
        {36, 16},                              // small blocks from the start
        {1, 64 + 16},                          // 36 took 48 and the header
        {0, 96 + 16},                          // 1 took 16, 0 takes none
        {SmallZoneSize - 112 - 16, 112 + 16},  // to the small zone's last byte
        {0, SmallZoneSize + 65552 + 16},       // no room left in it: after the chunk
        {restAfterChunk - 16 + 1, OwnPages},   // a byte more than the rest holds
        {restAfterChunk - 16, SmallZoneSize + 65568 + 16},  // the rest, to its last byte
        {0, OwnPages},
        {1, OwnPages},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.size);
        char* block = static_cast<char*>(fs_malloc(row.size));
        ASSERT_NE(block, nullptr);
        EXPECT_EQ(Where(block), row.offset);
        EXPECT_EQ(reinterpret_cast<std::uintptr_t>(block) % 16, 0u);
        std::memset(block, 0x5A, row.size);
    }
}

TEST_F(FreestandingHeap, FreeGivesBackOnlyTheNewestBlockAndPagesOfTheirOwn) {
    // The newest block, in the small zone and after it.
    char* small = static_cast<char*>(fs_malloc(40));
    fs_free(small);
    EXPECT_EQ(fs_malloc(40), small);
    char* chunk = static_cast<char*>(fs_malloc(65536));
    fs_free(chunk);
    EXPECT_EQ(fs_malloc(30000), chunk);
    // An older one stays taken.
    char* older = static_cast<char*>(fs_malloc(40));
    char* newer = static_cast<char*>(fs_malloc(40));
    fs_free(newer);
    EXPECT_EQ(fs_malloc(40), newer);
    fs_free(older);
    EXPECT_EQ(fs_malloc(40), newer + 64);
    // Pages of their own are unmapped.
    char* own = static_cast<char*>(fs_malloc(AreaSize));
    ASSERT_EQ(Where(own), OwnPages);
    own[AreaSize - 1] = 1;
    fs_free(own);
    EXPECT_FALSE(Mapped(own));
    fs_free(nullptr);
}

// A block carved where a freed block's bytes lie is an area block all the
// same: freed as the newest, it gives its room back.
TEST_F(FreestandingHeap, ABlockCarvedOverFreedBytesIsStillAnAreaBlock) {
    char* old = static_cast<char*>(fs_malloc(1000));
    std::memset(old, 0xFF, 1000);
    fs_free(old);
    ASSERT_EQ(fs_malloc(16), old);
    char* second = static_cast<char*>(fs_malloc(16));
    ASSERT_EQ(Where(second), 16 + 16 + 16);
    fs_free(second);
    EXPECT_EQ(fs_malloc(16), second);
}

// Pages of their own are the process's alone: a child's writes to them do
// not reach its parent's.
TEST_F(FreestandingHeap, PagesOfTheirOwnAreNotShared) {
    char* own = static_cast<char*>(fs_malloc(AreaSize));
    ASSERT_EQ(Where(own), OwnPages);
    own[0] = 'p';
    const pid_t child = fork();
    if (child == 0) {
        own[0] = 'c';
        std::_Exit(0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_EQ(own[0], 'p');
    fs_free(own);
}

// Beyond what the area holds, a block needs pages of its own; where none
// are left, malloc gives 0 and the blocks it gave before stay as they
// were. In a child process, whose address space is capped.
TEST_F(FreestandingHeap, NoMemoryLeftGivesNull) {
    EXPECT_EXIT(
        {
            char* kept = static_cast<char*>(fs_malloc(1000));
            std::memset(kept, 'k', 1000);
            fs_malloc(AreaSize - SmallZoneSize - 16);  // the rest is taken
            rlimit cap;
            getrlimit(RLIMIT_AS, &cap);
            cap.rlim_cur = 0;
            setrlimit(RLIMIT_AS, &cap);  // no mapping succeeds from here on
            // A size that rounding would wrap to 0 included.
            bool good = fs_malloc(0xFFFFFFFFul) == nullptr && fs_malloc(0x7FFF0001ul) == nullptr &&
                        fs_malloc(4096) == nullptr && kept[999] == 'k';
            // The small zone still has room.
            good = good && Where(fs_malloc(100)) == 16 + 1008 + 16;
            std::_Exit(good ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

}  // namespace
