// The failure services' start and end: the reserved failures exist from
// the initialisation on, and the finalisation gives their memory back.
#include "runtime/failure_services.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include "report_to_standard_error.h"
#include "runtime/failure.h"
#include "runtime/memory_manager.h"
#include "runtime/run_error_table.h"

namespace {

// Releases `block` once more with no failure hooks: a block that the
// finalisation gave back is an invalid pointer operation (run-time error
// 204); any other block is released and the run ends with status 0.
[[noreturn]] void ReleaseAgain(const Failure* block) {
    UnhandledFailureHook = nullptr;
    RunErrorHook = nullptr;
    EndRunsWithReportsOnStandardError();
    ReleaseMemory(const_cast<Failure*>(block));
    _exit(0);
}

TEST(FailureServicesDeathTest, TheFinalisationReleasesTheReservedFailures) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    InitialiseMemoryManager();
    InitialiseFailureServices();
    const Failure* outOfMemory = ReservedFailures.outOfMemory;
    const Failure* invalidPointer = ReservedFailures.invalidPointer;
    ASSERT_NE(outOfMemory, nullptr);
    ASSERT_NE(invalidPointer, nullptr);
    EXPECT_NE(outOfMemory, invalidPointer);
    // Still held before the finalisation: releasing one is no error.
    EXPECT_EXIT(ReleaseAgain(outOfMemory), ::testing::ExitedWithCode(0), "");

    FinaliseFailureServices();
    EXPECT_EQ(ReservedFailures.outOfMemory, nullptr);
    EXPECT_EQ(ReservedFailures.invalidPointer, nullptr);
    EXPECT_EXIT(ReleaseAgain(outOfMemory), ::testing::ExitedWithCode(204),
                "^Runtime error 204 at ");
    EXPECT_EXIT(ReleaseAgain(invalidPointer), ::testing::ExitedWithCode(204),
                "^Runtime error 204 at ");
    UnhandledFailureHook = nullptr;
    RunErrorHook = nullptr;
}

}  // namespace
