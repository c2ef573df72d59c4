// The memory manager as its callers use it: every block it hands out is
// aligned, writable to its last byte and apart from every other live block,
// whatever was asked and released before; memory that cannot be had is
// run-time error 203, and the release of anything it did not hand out 204.
#include "runtime/memory_manager.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csetjmp>
#include <cstdint>
#include <cstring>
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

class MemoryManager : public ::testing::Test {
  protected:
    void SetUp() override {
        InitialiseMemoryManager();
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
};

// A piece of memory that the manager handed out, with the byte it was
// filled with.
struct Piece {
    char* start;
    uint32_t size;
    char fill;
};

// Fills the piece, so that a later piece laid over it shows.
void Fill(const Piece& piece) { std::memset(piece.start, piece.fill, piece.size); }

// The pieces that no longer hold their own bytes, or that share a byte
// with another piece.
std::vector<const Piece*> Damaged(const std::vector<Piece>& pieces) {
    std::vector<const Piece*> damaged;
    for (const Piece& piece : pieces) {
        for (uint32_t i = 0; i < piece.size; ++i) {
            if (piece.start[i] != piece.fill) {
                damaged.push_back(&piece);
                break;
            }
        }
    }
    // An empty piece holds no byte that another could share.
    std::vector<const Piece*> byStart;
    for (const Piece& piece : pieces)
        if (piece.size > 0) byStart.push_back(&piece);
    std::sort(byStart.begin(), byStart.end(),
              [](const Piece* a, const Piece* b) { return a->start < b->start; });
    for (size_t i = 1; i < byStart.size(); ++i) {
        if (byStart[i - 1]->start + byStart[i - 1]->size > byStart[i]->start)
            damaged.push_back(byStart[i]);
    }
    return damaged;
}

// Sizes from nothing to several times anything the tool asks for at once,
// permanent bytes between the blocks, and releases of the newest block and
// of older ones, whose room may serve what follows: after each step every
// piece still handed out holds its own bytes.
TEST_F(MemoryManager, BlocksAreAlignedWritableAndApartWhateverCameBefore) {
    const uint32_t sizes[] = {0,     1,     3,     5,     7,     8,     9,     12,     17,
                              24,    100,   255,   256,   257,   1000,  4096,  8000,   16368,
                              16376, 16384, 20000, 30000, 40000, 65536, 70000, 131072, 150000};
    std::vector<Piece> blocks;     // from AllocateMemory, not released
    std::vector<Piece> permanent;  // from AllocatePermanentBytes
    uint32_t state = 12345;        // the same sequence on every run
    auto next = [&state] {
        state = state * 1103515245u + 12345u;
        return state >> 8;
    };
    // The first request of all: a single permanent byte.
    permanent.push_back({AllocatePermanentBytes(1), 1, 1});
    ASSERT_NE(permanent.back().start, nullptr);
    Fill(permanent.back());
    for (int step = 1; step <= 3000; ++step) {
        const uint32_t size = sizes[next() % (sizeof sizes / sizeof sizes[0])];
        const char fill = static_cast<char>(1 + step % 251);
        const uint32_t choice = next() % 10;
        if (choice < 5) {
            char* block = static_cast<char*>(AllocateMemory(size));
            ASSERT_NE(block, nullptr) << "step " << step;
            ASSERT_EQ(reinterpret_cast<uintptr_t>(block) % 8, 0u) << "step " << step;
            blocks.push_back({block, size, fill});
            Fill(blocks.back());
        } else if (choice < 7) {
            const uint32_t count = 1 + size % 20000;
            char* bytes = AllocatePermanentBytes(count);
            ASSERT_NE(bytes, nullptr) << "step " << step;
            permanent.push_back({bytes, count, fill});
            Fill(permanent.back());
        } else if (!blocks.empty()) {
            const size_t which = next() % 2 == 0 ? blocks.size() - 1 : next() % blocks.size();
            ReleaseMemory(blocks[which].start);
            blocks.erase(blocks.begin() + static_cast<std::ptrdiff_t>(which));
        }
        if (step % 100 == 0) {
            std::vector<Piece> all = blocks;
            all.insert(all.end(), permanent.begin(), permanent.end());
            ASSERT_TRUE(Damaged(all).empty()) << "step " << step;
        }
    }
}

// The argument list's way with memory: a list that grows by taking a block
// twice the size and releasing the old one, and between the steps the texts
// of the arguments, many small pieces, more bytes than the old list had. The
// released blocks' room may serve the texts, but no further than those
// blocks reached.
TEST_F(MemoryManager, AListThatGrowsAmongManySmallPiecesKeepsEveryPieceApart) {
    std::vector<Piece> pieces;
    Piece list = {nullptr, 0, 0};
    for (int step = 0; step < 12; ++step) {
        const uint32_t size = 64u << step;  // up to 128 KiB
        const Piece grown = {static_cast<char*>(AllocateMemory(size)), size,
                             static_cast<char>(100 + step)};
        Fill(grown);
        ReleaseMemory(list.start);
        list = grown;
        for (uint32_t bytes = 0, i = 0; bytes < 2 * size; bytes += 1 + i % 40, ++i) {
            pieces.push_back(
                {AllocatePermanentBytes(1 + i % 40), 1 + i % 40, static_cast<char>(1 + i % 90)});
            Fill(pieces.back());
        }
        std::vector<Piece> all = pieces;
        all.push_back(list);
        ASSERT_TRUE(Damaged(all).empty()) << "step " << step;
    }
}

// Whatever it takes a chunk for, a request that GlobalAlloc cannot serve is
// 203, at the first request and after many; and a size that no block can
// have is 203 however much memory there is.
TEST_F(MemoryManager, MemoryThatCannotBeHadIsRunError203) {
    const struct {
        const char* what;
        void (*step)();
    } rows[] = {
        {"an empty block", [] { AllocateMemory(0); }},
        {"a small block", [] { AllocateMemory(8); }},
        {"a large block", [] { AllocateMemory(200000); }},
        {"permanent bytes", [] { AllocatePermanentBytes(8); }},
        {"many permanent bytes", [] { AllocatePermanentBytes(200000); }},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        InitialiseMemoryManager();
        PlatformFailGlobalAllocFrom(1);
        EXPECT_EQ(ErrorOf(row.step), 203u) << "at the first request";
        // After blocks were handed out: the memory runs out at some request,
        // and the blocks before it keep their bytes.
        InitialiseMemoryManager();
        PlatformFailGlobalAllocAt(0);
        std::vector<Piece> before;
        for (int i = 0; i < 20; ++i) {
            before.push_back(
                {static_cast<char*>(AllocateMemory(1000)), 1000, static_cast<char>(i + 1)});
            Fill(before.back());
        }
        PlatformFailGlobalAllocFrom(1);
        uint32_t code = 0;
        for (int i = 0; i < 1000000 && code == 0; ++i) code = ErrorOf(row.step);
        EXPECT_EQ(code, 203u) << "after blocks were handed out";
        PlatformFailGlobalAllocAt(0);
        EXPECT_TRUE(Damaged(before).empty());
    }
    // 4 GiB less a little: with its bookkeeping, more than 32 bits can count.
    InitialiseMemoryManager();
    for (uint32_t size : {0xFFFFFFFFu, 0xFFFFFFF9u, 0xFFFFFFF8u, 0xFFFFFFF1u, 0xFFFFFF00u}) {
        SCOPED_TRACE(size);
        EXPECT_EQ(ErrorOf([size] { AllocateMemory(size); }), 203u);
    }
}

TEST_F(MemoryManager, ReleasingWhatItDidNotHandOutIsAnInvalidPointer) {
    char* block = static_cast<char*>(AllocateMemory(64));
    char* other = static_cast<char*>(AllocateMemory(16));
    std::memset(block, 0, 64);
    static uint32_t neverHandedOut[16];
    const struct {
        const char* what;
        void* pointer;
    } rows[] = {
        {"memory that the test holds", &neverHandedOut[8]},
        {"a place inside a block", block + 32},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        EXPECT_EQ(ErrorOf([&] { ReleaseMemory(row.pointer); }), 204u);
    }
    EXPECT_EQ(ErrorOf([&] { ReleaseMemory(block); }), 0u);
    EXPECT_EQ(ErrorOf([&] { ReleaseMemory(block); }), 204u) << "released twice";
    // Nothing at all is nothing to release; the blocks still handed out
    // release as ever.
    EXPECT_EQ(ErrorOf([] { ReleaseMemory(nullptr); }), 0u);
    EXPECT_EQ(ErrorOf([&] { ReleaseMemory(other); }), 0u);
}

}  // namespace
