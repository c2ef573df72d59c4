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
    // The walk starts at the kind itself, so a kind counts as its own ancestor, and it ends at the
    // root, whose parent is null.
    for (const FailureKind* k = &kind; k != nullptr; k = k->parent) {
        if (k == &ancestor) return true;
    }
    return false;
}

class RunErrors : public ::testing::Test {
  protected:
    void SetUp() override {
        // The memory manager comes up before the failure services. TearDown finalises just the
        // services, so the manager is initialised again for each test.
        InitialiseMemoryManager();
        InitialiseFailureServices();
    }
    void TearDown() override { FinaliseFailureServices(); }
};

// Every code of the table, its neighbours and codes that no row has: the
// kind and the message; 1, 203 and 204 the same reserved failure each time,
// every other code a failure of its own; every kind one of EXCEPTION's.
TEST_F(RunErrors, EveryCodeGetsItsKindAndMessage) {
    using namespace FailureKinds;
    struct Case {
        uint32_t code;
        const FailureKind* kind;
        const char* message;
        const Failure* const* reserved = nullptr;
    } cases[] = {
        {1, &OutOfMemory, "Out of memory", &ReservedFailures.outOfMemory},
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
        {203, &OutOfMemory, "Out of memory", &ReservedFailures.outOfMemory},
        {204, &InvalidPointer, "Invalid pointer operation", &ReservedFailures.invalidPointer},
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
        EXPECT_TRUE(InheritsFrom(*failure->kind, Exception));
        if (c.reserved != nullptr) {
            EXPECT_EQ(failure, *c.reserved);
            EXPECT_EQ(FailureFromRunError(c.code), failure);
        } else {
            EXPECT_NE(FailureFromRunError(c.code), failure);
        }
    }
}

TEST(FailureKinds, TreeOfClassNames) {
    using namespace FailureKinds;
    const struct {
        const FailureKind* kind;
        const char* className;
        const FailureKind* parent;
    } rows[] = {
        {&TObject, "TOBJECT", nullptr},
        {&Exception, "EXCEPTION", &TObject},
        {&ConvertError, "ECONVERTERROR", &Exception},
        {&InOutError, "EINOUTERROR", &Exception},
        {&HeapMemoryError, "EHEAPMEMORYERROR", &Exception},
        {&OutOfMemory, "EOUTOFMEMORY", &HeapMemoryError},
        {&InvalidPointer, "EINVALIDPOINTER", &HeapMemoryError},
        {&IntError, "EINTERROR", &Exception},
        {&DivByZero, "EDIVBYZERO", &IntError},
        {&RangeError, "ERANGEERROR", &IntError},
        {&IntOverflow, "EINTOVERFLOW", &IntError},
        {&MathError, "EMATHERROR", &Exception},
        {&InvalidOp, "EINVALIDOP", &MathError},
        {&Overflow, "EOVERFLOW", &MathError},
        {&Underflow, "EUNDERFLOW", &MathError},
        {&AccessViolation, "EACCESSVIOLATION", &Exception},
        {&AbstractError, "EABSTRACTERROR", &Exception},
        {&InvalidCast, "EINVALIDCAST", &Exception},
        {&AssertionFailed, "EASSERTIONFAILED", &Exception},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.className);
        EXPECT_STREQ(row.kind->className, row.className);
        EXPECT_EQ(row.kind->parent, row.parent);
    }
}

}  // namespace
