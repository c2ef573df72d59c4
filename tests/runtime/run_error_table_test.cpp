// Run-time error codes to failures, and the failure kind tree.
#include "runtime/run_error_table.h"

#include <gtest/gtest.h>

#include <string>

#include "app/process_entry.h"
#include "runtime/memory_manager.h"

namespace {

std::string Message(const Failure* failure) {
    return std::string(failure->message, failure->messageLength);
}

// Whether `kind` is `ancestor` or derived from it. Nothing in the tool
// selects a failure by its kind, so the walk up the tree lives here.
bool InheritsFrom(const FailureKind& kind, const FailureKind& ancestor) {
    for (const FailureKind* k = &kind; k != nullptr; k = k->parent) {
        if (k == &ancestor) return true;
    }
    return false;
}

class RunErrors : public ::testing::Test {
  protected:
    void SetUp() override {
        InitialiseMemoryManager();
        InitialiseFailureServices();
    }
    void TearDown() override { FinaliseFailureServices(); }
};

TEST_F(RunErrors, EveryCodeGetsItsKindAndMessage) {
    using namespace FailureKinds;
    struct Case {
        uint32_t code;
        const FailureKind* kind;
        const char* message;
    } cases[] = {
        {1, &OutOfMemory, "Out of memory"},
        {2, &InOutError, "File not found"},
        {3, &InOutError, "Invalid filename"},
        {4, &InOutError, "Too many open files"},
        {5, &InOutError, "Access denied"},
        {6, &InOutError, "Invalid file handle"},
        {15, &InOutError, "Invalid drive specified"},
        {100, &InOutError, "Read past end of file"},
        {101, &InOutError, "Disk Full"},
        {102, &InOutError, "File not assigned"},
        {103, &InOutError, "File not open"},
        {104, &InOutError, "File not open for input"},
        {105, &InOutError, "File not open for output"},
        {106, &InOutError, "Invalid input"},
        {200, &DivByZero, "Division by zero"},
        {201, &RangeError, "Range check error"},
        {203, &OutOfMemory, "Out of memory"},
        {204, &InvalidPointer, "Invalid pointer operation"},
        {205, &Overflow, "Floating point overflow"},
        {206, &Underflow, "Floating point underflow"},
        {207, &InvalidOp, "Invalid floating point operation"},
        {211, &AbstractError, "Abstract method called"},
        {215, &IntOverflow, "Arithmetic overflow"},
        {216, &AccessViolation, "Access violation"},
        {219, &InvalidCast, "Invalid type cast"},
        {227, &AssertionFailed, "Assertion failed"},
        // Neighbours of listed codes, and codes no table row has.
        {16, &Exception, "Unknown Run-Time error : 016"},
        {99, &Exception, "Unknown Run-Time error : 099"},
        {107, &Exception, "Unknown Run-Time error : 107"},
        {218, &Exception, "Unknown Run-Time error : 218"},
        {228, &Exception, "Unknown Run-Time error : 228"},
        {65537, &Exception, "Unknown Run-Time error : 65537"},
        {0, &Exception, "Unknown Run-Time error : 000"},
        {7, &Exception, "Unknown Run-Time error : 007"},
        {87, &Exception, "Unknown Run-Time error : 087"},
        {150, &Exception, "Unknown Run-Time error : 150"},
        {202, &Exception, "Unknown Run-Time error : 202"},
        {217, &Exception, "Unknown Run-Time error : 217"},
        {1920, &Exception, "Unknown Run-Time error : 1920"},
        {65535, &Exception, "Unknown Run-Time error : 65535"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        const Failure* failure = FailureFromRunError(c.code);
        EXPECT_EQ(failure->kind, c.kind);
        EXPECT_EQ(Message(failure), c.message);
    }
}

TEST_F(RunErrors, TheTableHoldsTheseCodesAndReservesOnlyTheMemoryFailures) {
    const uint16_t listed[] = {1,   2,   3,   4,   5,   6,   15,  100, 101, 102, 103, 104, 105,
                               106, 200, 201, 203, 204, 205, 206, 207, 211, 215, 216, 219, 227};
    ASSERT_EQ(RunErrorTableSize, sizeof listed / sizeof listed[0]);
    for (uint32_t i = 0; i < RunErrorTableSize; ++i) {
        SCOPED_TRACE(listed[i]);
        EXPECT_EQ(RunErrorTable[i].code, listed[i]);
        const bool reserved = listed[i] == 1 || listed[i] == 203 || listed[i] == 204;
        EXPECT_EQ(RunErrorTable[i].reserved, reserved);
    }
}

TEST_F(RunErrors, ReservedCodesReuseOneObject) {
    EXPECT_EQ(FailureFromRunError(1), ReservedFailures.outOfMemory);
    EXPECT_EQ(FailureFromRunError(203), ReservedFailures.outOfMemory);
    EXPECT_EQ(FailureFromRunError(204), ReservedFailures.invalidPointer);
    EXPECT_NE(FailureFromRunError(5), FailureFromRunError(5));
}

TEST_F(RunErrors, TableRowsAreUniqueAndDeriveFromException) {
    for (uint32_t i = 0; i < RunErrorTableSize; ++i) {
        EXPECT_TRUE(InheritsFrom(*RunErrorTable[i].kind, FailureKinds::Exception));
        for (uint32_t j = i + 1; j < RunErrorTableSize; ++j)
            EXPECT_NE(RunErrorTable[i].code, RunErrorTable[j].code);
    }
}

TEST(FailureKinds, TreeOfClassNames) {
    using namespace FailureKinds;
    EXPECT_STREQ(InvalidOp.className, "EINVALIDOP");
    EXPECT_TRUE(InheritsFrom(InvalidOp, MathError));
    EXPECT_TRUE(InheritsFrom(OutOfMemory, HeapMemoryError));
    EXPECT_TRUE(InheritsFrom(ConvertError, TObject));
    EXPECT_FALSE(InheritsFrom(ConvertError, InOutError));
    EXPECT_EQ(TObject.parent, nullptr);
}

}  // namespace
