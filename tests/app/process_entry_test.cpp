// Module 4 and Shutdown as the tool has them: what a run-time error or a
// failure gives while the failure services are being made, once they
// exist, and once their finalisation has run, also when that finalisation
// fails.
#include "app/process_entry.h"

#include <gtest/gtest.h>

#include "report_to_standard_error.h"
#include "runtime/failure.h"
#include "runtime/failure_kind.h"
#include "runtime/memory_manager.h"
#include "runtime/message_format.h"
#include "runtime/run_error_table.h"
#include "test_hooks.h"

namespace {

constexpr uint32_t Origin = 0x402000;

// The failure services as far as `stage` has gone, with the reports on
// standard error and every ending through Shutdown.
enum class Stage { Started, Finalised };
void Prepare(Stage stage) {
    InitialiseMemoryManager();
    EndRunsWithReportsOnStandardError();
    InitialiseFailureServices();
    if (stage == Stage::Finalised) FinaliseFailureServices();
}

[[noreturn]] void RaiseRunErrorAt(Stage stage, uint32_t code) {
    Prepare(stage);
    RaiseRunError(code, Origin, nullptr);
}

[[noreturn]] void RaiseFailureAt(Stage stage) {
    Prepare(stage);
    RaiseFailure(NewFailure(FailureKinds::InOutError, "raised", 6), Origin, nullptr);
}

std::string FailureReport(const char* message) {
    return std::string("^An unhandled exception occurred at 0x00402000 :\r\n") + message +
           "\r\n  0x00402000\r\n\r\n$";
}

std::string RunErrorReport(const char* code) {
    return std::string("^Runtime error ") + code + " at 0x00402000\r\n  0x00402000\r\n\r\n$";
}

// From the initialisation on, a run-time error becomes a failure: the
// reserved ones for 203 and 204. After the finalisation the hooks are off:
// a run-time error, the codes of the reserved failures included, and a
// raised failure end with the plain run-time error report, as before the
// failure services existed.
TEST(FailureServicesDeathTest, RunErrorsAndFailuresBeforeAndAfterTheFinalisation) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const struct {
        const char* name;
        void (*raise)();
        int status;
        std::string report;
    } rows[] = {
        {"203 while they exist", [] { RaiseRunErrorAt(Stage::Started, 203); }, 217,
         FailureReport("Out of memory")},
        {"204 while they exist", [] { RaiseRunErrorAt(Stage::Started, 204); }, 217,
         FailureReport("Invalid pointer operation")},
        {"a failure while they exist", [] { RaiseFailureAt(Stage::Started); }, 217,
         FailureReport("raised")},
        {"1 after the finalisation", [] { RaiseRunErrorAt(Stage::Finalised, 1); }, 1,
         RunErrorReport("1")},
        {"203 after the finalisation", [] { RaiseRunErrorAt(Stage::Finalised, 203); }, 203,
         RunErrorReport("203")},
        {"204 after the finalisation", [] { RaiseRunErrorAt(Stage::Finalised, 204); }, 204,
         RunErrorReport("204")},
        {"a failure after the finalisation", [] { RaiseFailureAt(Stage::Finalised); }, 217,
         RunErrorReport("217")},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EXIT(row.raise(), ::testing::ExitedWithCode(row.status), row.report);
    }
}

// Out of memory while the reserved failures are made: the conversion of
// run-time errors into failures is not there yet, so the run ends with the
// plain run-time error report and the code as its status.
[[noreturn]] void InitialiseWithoutMemory() {
    InitialiseMemoryManager();
    EndRunsWithReportsOnStandardError();
    PlatformFailGlobalAllocFrom(1);
    InitialiseFailureServices();
    _exit(0);
}

TEST(FailureServicesDeathTest, OutOfMemoryWhileTheyAreMadeIsARunError) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(InitialiseWithoutMemory(), ::testing::ExitedWithCode(203),
                "^Runtime error 203 at 0x[0-9A-F]{8}\r\n");
}

// Every module initialised, and the block of the reserved "Out of memory"
// failure already given back, so that its release in the finalisation is a
// second one: run-time error 204, raised with the hooks off. Shutdown,
// entered once more, does not run that finalisation again, writes the one
// run-time error report and ends with 204.
[[noreturn]] void ShutDownWithAFailingFinalisation() {
    InitialiseMemoryManager();
    EndRunsWithReportsOnStandardError();
    InitialiseFailureServices();
    InitialisedCount = ModuleCount;
    ReleaseMemory(const_cast<Failure*>(ReservedFailures.outOfMemory));
    EndRun(0);
}

TEST(ShutdownDeathTest, AFinalisationThatFailsEndsInTheRunErrorReport) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(ShutDownWithAFailingFinalisation(), ::testing::ExitedWithCode(204),
                "^Runtime error 204 at 0x([0-9A-F]{8})\r\n  0x[0-9A-F]{8}\r\n"
                "(  0x[0-9A-F]{8}\r\n)+\r\n$");
}

}  // namespace
