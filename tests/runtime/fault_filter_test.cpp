// The fault filter on made-up exceptions: which codes it takes, the
// run-time error and FPU reset it queues for each, and what it refuses.
#include "runtime/fault_filter.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace {

constexpr uint32_t OurStack = 0x2B;
constexpr uint32_t SomeFrame = 0x00BFF000;
constexpr uint32_t SomeEip = 0x00401234;

// `pointers` holds the addresses of this object's own members, so a copy would still point into
// the original; use each fault in place.
struct MadeUpFault {
    EXCEPTION_RECORD record{};
    CONTEXT context{};
    EXCEPTION_POINTERS pointers{&record, &context};

    // The defaults describe a fault on the expected stack with a frame, so a test can spoil one
    // condition at a time. Everything not set here stays zero.
    explicit MadeUpFault(DWORD code, uint32_t segment = OurStack, uint32_t frame = SomeFrame) {
        record.ExceptionCode = code;
        context.SegSs = segment;
        context.Ebp = frame;
        context.Eip = SomeEip;
    }
};

class FaultFilterTable : public ::testing::Test {
  protected:
    void SetUp() override {
        SavedStackSegment = OurStack;
        FaultQueue = {};
    }
};

TEST_F(FaultFilterTable, EveryListedCodeQueuesItsRunErrorAndResumesInFaultResume) {
    const struct {
        DWORD code;
        uint8_t runError;
        bool resetFpu;
    } rows[] = {
        {0x80000004UL, 217, false}, {0xC0000005UL, 216, false}, {0xC0000006UL, 217, false},
        {0xC000001DUL, 217, false}, {0xC000008CUL, 201, false}, {0xC000008DUL, 216, true},
        {0xC000008EUL, 200, true},  {0xC0000090UL, 207, true},  {0xC0000091UL, 205, true},
        {0xC0000092UL, 207, true},  {0xC0000093UL, 206, true},  {0xC0000094UL, 200, false},
        {0xC0000095UL, 215, false}, {0xC0000096UL, 217, false}, {0xC00000FDUL, 202, false},
    };
    ASSERT_EQ(FaultTableSize, sizeof rows / sizeof rows[0]);
    for (const auto& row : rows) {
        SCOPED_TRACE(::testing::Message() << std::hex << row.code);
        FaultQueue = {};
        MadeUpFault fault(row.code);
        ASSERT_EQ(FaultFilter(&fault.pointers), EXCEPTION_CONTINUE_EXECUTION);
        EXPECT_EQ(fault.context.Eip, reinterpret_cast<uint32_t>(&FaultResume));
        EXPECT_EQ(fault.context.Ebp, SomeFrame) << "FaultResume needs the fault's frame";
        ASSERT_EQ(FaultQueue.depth, 1);
        EXPECT_EQ(FaultQueue.entries[0].eip, SomeEip);
        EXPECT_EQ(FaultQueue.entries[0].runError, row.runError);
        EXPECT_EQ(FaultQueue.entries[0].resetFpu, row.resetFpu);
    }
}

TEST_F(FaultFilterTable, RefusesCodesItDoesNotListAndLeavesTheContext) {
    // Neighbours of listed codes, and exceptions that are no processor fault.
    const DWORD refused[] = {0x80000003UL, 0x80000005UL, 0xC0000004UL, 0xC0000007UL,
                             0xC000008BUL, 0xC000008FUL, 0xC0000097UL, 0xC00000FCUL,
                             0xC00000FEUL, 0xE06D7363UL, 0x00000000UL, 0x40010005UL};
    for (DWORD code : refused) {
        SCOPED_TRACE(::testing::Message() << std::hex << code);
        MadeUpFault fault(code);
        EXPECT_EQ(FaultFilter(&fault.pointers), EXCEPTION_CONTINUE_SEARCH);
        EXPECT_EQ(fault.context.Eip, SomeEip);
        EXPECT_EQ(FaultQueue.depth, 0);
    }
}

TEST_F(FaultFilterTable, RefusesAFaultWithoutAFrameOfOurs) {
    MadeUpFault otherStack(0xC0000005UL, OurStack + 8);
    EXPECT_EQ(FaultFilter(&otherStack.pointers), EXCEPTION_CONTINUE_SEARCH);
    // Only the selector's low 16 bits count.
    MadeUpFault highBits(0xC0000005UL, 0xABCD0000u | OurStack);
    EXPECT_EQ(FaultFilter(&highBits.pointers), EXCEPTION_CONTINUE_EXECUTION);
    // The accepted fault left an entry; without it, the depth of 0 below speaks for the fault with
    // Ebp 0.
    FaultQueue = {};
    MadeUpFault noFrame(0xC0000005UL, OurStack, 0);
    EXPECT_EQ(FaultFilter(&noFrame.pointers), EXCEPTION_CONTINUE_SEARCH);
    EXPECT_EQ(FaultQueue.depth, 0);
}

// The queue holds 16 faults, a number whoever reads the reports of nested
// faults counts on, so it is written here as the number it is.
TEST_F(FaultFilterTable, SixteenQueuedFaultsRefuseTheSeventeenth) {
    constexpr uint32_t Queued = 16;
    for (uint32_t i = 0; i < Queued; ++i) {
        MadeUpFault fault(0xC0000094UL);
        fault.context.Eip = SomeEip + i;
        ASSERT_EQ(FaultFilter(&fault.pointers), EXCEPTION_CONTINUE_EXECUTION) << i;
    }
    EXPECT_EQ(FaultQueue.depth, Queued);
    EXPECT_EQ(FaultQueue.entries[Queued - 1].eip, SomeEip + Queued - 1);
    MadeUpFault oneMore(0xC0000094UL);
    EXPECT_EQ(FaultFilter(&oneMore.pointers), EXCEPTION_CONTINUE_SEARCH);
    EXPECT_EQ(oneMore.context.Eip, SomeEip);
    EXPECT_EQ(FaultQueue.depth, Queued);
}

}  // namespace
