// Run-time error codes to failures, and the failure kind tree.
#include "runtime/run_error_table.h"

#include <gtest/gtest.h>

#include <string>

#include "runtime/failure_services.h"
#include "runtime/memory_manager.h"

namespace {

std::string Message(const Failure* failure) { return std::string(failure->message, failure->messageLength); }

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
        {5, &InOutError, "Access denied"},
        {101, &InOutError, "Disk Full"},
        {103, &InOutError, "File not open"},
        {105, &InOutError, "File not open for output"},
        {200, &DivByZero, "Division by zero"},
        {203, &OutOfMemory, "Out of memory"},
        {204, &InvalidPointer, "Invalid pointer operation"},
        {207, &InvalidOp, "Invalid floating point operation"},
        {216, &AccessViolation, "Access violation"},
        {227, &AssertionFailed, "Assertion failed"},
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

TEST_F(RunErrors, ReservedCodesReuseOneObject) {
    EXPECT_EQ(FailureFromRunError(1), ReservedFailures.outOfMemory);
    EXPECT_EQ(FailureFromRunError(203), ReservedFailures.outOfMemory);
    EXPECT_EQ(FailureFromRunError(204), ReservedFailures.invalidPointer);
    EXPECT_NE(FailureFromRunError(5), FailureFromRunError(5));
}

TEST_F(RunErrors, TableRowsAreUniqueAndDeriveFromException) {
    for (uint32_t i = 0; i < RunErrorTableSize; ++i) {
        EXPECT_TRUE(InheritsFrom(*RunErrorTable[i].kind, FailureKinds::Exception));
        for (uint32_t j = i + 1; j < RunErrorTableSize; ++j) EXPECT_NE(RunErrorTable[i].code, RunErrorTable[j].code);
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
