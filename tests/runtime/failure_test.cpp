// Where raised failures and run-time errors end the run, with and without
// the hooks that start-up and the failure services install.
#include "runtime/failure.h"

#include <gtest/gtest.h>

#include "report_to_standard_error.h"
#include "runtime/failure_kind.h"
#include "runtime/memory_manager.h"
#include "runtime/message_format.h"

namespace {

void Prepare(UnhandledFailureOperation failureHook, RunErrorOperation runErrorHook) {
    InitialiseMemoryManager();
    EndRunsWithReportsOnStandardError();
    UnhandledFailureHook = failureHook;
    RunErrorHook = runErrorHook;
}

void ReportAndEnd(const Failure* failure, uint32_t originAddress, const CallFrame*) {
    std::fprintf(stderr, "unhandled %.*s at %X\n", static_cast<int>(failure->messageLength),
                 failure->message, originAddress);
    EndRun(3);
}

const Failure* AsFailure(uint32_t code) {
    return code == 5 ? NewFailure(FailureKinds::InOutError, "Access denied", 13) : nullptr;
}

[[noreturn]] void RaiseWithoutHooks() {
    Prepare(nullptr, nullptr);
    RaiseFailure(NewFailure(FailureKinds::InOutError, "lost", 4), 0x401234, nullptr);
}

[[noreturn]] void RaiseWithTheReporter() {
    Prepare(ReportAndEnd, nullptr);
    RaiseFailure(NewFailure(FailureKinds::InOutError, "shown", 5), 0x401234, nullptr);
}

[[noreturn]] void RunErrorWithoutHooks() {
    Prepare(ReportAndEnd, nullptr);
    RaiseRunError(5, 0x402000, nullptr);
}

[[noreturn]] void RunErrorAsFailure() {
    Prepare(ReportAndEnd, AsFailure);
    RaiseRunError(5, 0x402000, nullptr);
}

TEST(FailureDeathTest, EndsTheRunThroughTheHooksThatAreInstalled) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // With no reporter a failure ends the run as run-time error 217.
    EXPECT_EXIT(RaiseWithoutHooks(), ::testing::ExitedWithCode(217),
                "^Runtime error 217 at 0x00401234\r\n");
    EXPECT_EXIT(RaiseWithTheReporter(), ::testing::ExitedWithCode(3),
                "^unhandled shown at 401234\n$");
    EXPECT_EXIT(RunErrorWithoutHooks(), ::testing::ExitedWithCode(5),
                "^Runtime error 5 at 0x00402000\r\n");
    EXPECT_EXIT(RunErrorAsFailure(), ::testing::ExitedWithCode(3),
                "^unhandled Access denied at 402000\n$");
}

}  // namespace
