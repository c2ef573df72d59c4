// InitialiseModules and Shutdown over a module table of the test's own.
// Like the tool's, the table has two modules without steps between two
// that have them, and one without a finalisation.
#include "runtime/module_sequence.h"

#include <gtest/gtest.h>

#include <cstdio>

#include "runtime/failure.h"

namespace {

// The step that fails in the current test, or -1: a failing step ends the
// run as a failure does, and comes back to Shutdown.
int failingInitialise = -1;
int failingFinalise = -1;

// Each step prints what it did, for the death tests to read.
template <int N>
void Initialise() {
    if (N == failingInitialise) {
        std::fprintf(stderr, "i%d! ", N);
        EndRun(8);
    }
    std::fprintf(stderr, "i%d:%d ", N, static_cast<int>(InitialisedCount));
}
template <int N>
void Finalise() {
    if (N == failingFinalise) {
        std::fprintf(stderr, "f%d! ", N);
        EndRun(9);
    }
    std::fprintf(stderr, "f%d ", N);
}

const RunTimeModule Modules[] = {
    {Initialise<0>, Finalise<0>},
    {nullptr, nullptr},
    {nullptr, Finalise<2>},
    {Initialise<3>, Finalise<3>},
};

[[noreturn]] void StartAndShutDown(int failInitialise, int failFinalise, uint16_t status) {
    failingInitialise = failInitialise;
    failingFinalise = failFinalise;
    ShutdownHook = Shutdown;
    InitialiseModules(Modules, 4);
    std::fprintf(stderr, "count:%d ", static_cast<int>(InitialisedCount));
    ExitStatus = status;
    Shutdown();
}

struct Row {
    const char* name;
    int failInitialise, failFinalise;
    int exitCode;
    const char* steps;
};

// Modules without a step are counted and passed over; finalisations run in
// reverse, only for modules whose initialisation returned, and one that
// fails runs once while the rest still run.
const Row rows[] = {
    {"every step returns", -1, -1, 5, "^i0:0 i3:3 count:4 f3 f2 f0 $"},
    {"the last initialisation fails", 3, -1, 8, "^i0:0 i3! f2 f0 $"},
    {"the first initialisation fails", 0, -1, 8, "^i0! $"},
    {"the last finalisation fails", -1, 3, 9, "^i0:0 i3:3 count:4 f3! f2 f0 $"},
    {"the first finalisation fails", -1, 0, 9, "^i0:0 i3:3 count:4 f3 f2 f0! $"},
};

TEST(ModuleSequenceDeathTest, InitialisesInOrderAndFinalisesInReverse) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EXIT(StartAndShutDown(row.failInitialise, row.failFinalise, 5),
                    ::testing::ExitedWithCode(row.exitCode), row.steps);
    }
}

}  // namespace
