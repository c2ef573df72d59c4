// InitialiseModules and Shutdown over a table of recording modules: the
// code of module_table.cpp compiled here with a table the test fills.
#include <gtest/gtest.h>

#include <cstdio>

#include "platform/kernel32.h"
#include "runtime/core_services.h"
#include "runtime/failure.h"
#include "runtime/failure_report.h"
#include "runtime/failure_services.h"
#include "runtime/module_table.h"

// Members that a constant table still lets the test set.
struct RecordingModule {
    // Null is allowed here: such a module still counts as initialised, and no call is made for it.
    // Being mutable, the pointer can be assigned through an element of a const array.
    mutable void (*initialise)();
    mutable void (*finalise)();
};
// From here on the names in the included source mean the test's own row type and table. The header
// was included above, before the macros, so its declarations keep their real names.
#define RunTimeModule RecordingModule
#define ModuleTable TestModuleTable
#include "runtime/module_table.cpp"
#undef ModuleTable
#undef RunTimeModule

namespace {

// Each step prints what it did, for the death tests to read.
template <int N>
void Initialise() {
    // The count is printed as it stands during the call. "i2:2" says that two modules were counted
    // before module 2 ran, so a module is counted after its step returns.
    std::fprintf(stderr, "i%d:%d ", N, static_cast<int>(InitialisedCount));
}
template <int N>
void Finalise() {
    std::fprintf(stderr, "f%d ", N);
}
// A step that fails ends the run as a failure does, and comes back to Shutdown.
template <int N>
void FailingFinalise() {
    std::fprintf(stderr, "f%d! ", N);
    // The status passed here replaces the one given to Shutdown: a run told to end with 5 ends
    // with 9.
    EndRun(9);
}
template <int N>
void FailingInitialise() {
    std::fprintf(stderr, "i%d! ", N);
    // Module N is not yet counted at this point, so its own finalisation must not run.
    EndRun(8);
}

// Needs a ModuleCount of at least 4: with fewer the array would not build, and with more the
// further rows would be null.
void Fill(RecordingModule r0, RecordingModule r1, RecordingModule r2, RecordingModule r3) {
    const RecordingModule rows[ModuleCount] = {r0, r1, r2, r3};
    for (int i = 0; i < ModuleCount; ++i) {
        TestModuleTable[i].initialise = rows[i].initialise;
        TestModuleTable[i].finalise = rows[i].finalise;
    }
    // The "threadsafe" style runs the test again in a new process for each death test, so this
    // reset takes place in the child as well.
    InitialisedCount = 0;
    ExitStatus = 0;
    RunErrorRecord = {};
}

// A failing initialisation leaves from the first call. Then "count:" is not printed and the given
// status is not stored.
[[noreturn]] void StartAndShutDown(uint16_t status) {
    InitialiseModules();
    std::fprintf(stderr, "count:%d ", static_cast<int>(InitialisedCount));
    ExitStatus = status;
    Shutdown();
}

TEST(ModuleTableDeathTest, InitialisesInOrderAndFinalisesInReverse) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    Fill({Initialise<0>, Finalise<0>}, {Initialise<1>, Finalise<1>}, {Initialise<2>, Finalise<2>},
         {Initialise<3>, Finalise<3>});
    EXPECT_EXIT(StartAndShutDown(5), ::testing::ExitedWithCode(5),
                "^i0:0 i1:1 i2:2 i3:3 count:4 f3 f2 f1 f0 $");
}

TEST(ModuleTableDeathTest, ModulesWithoutAStepAreCountedAndSkipped) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    Fill({Initialise<0>, nullptr}, {nullptr, nullptr}, {nullptr, Finalise<2>}, {Initialise<3>, Finalise<3>});
    EXPECT_EXIT(StartAndShutDown(0), ::testing::ExitedWithCode(0), "^i0:0 i3:3 count:4 f3 f2 $");
}

TEST(ModuleTableDeathTest, OnlyModulesWhoseInitialisationReturnedAreFinalised) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    Fill({Initialise<0>, Finalise<0>}, {Initialise<1>, Finalise<1>}, {FailingInitialise<2>, Finalise<2>},
         {Initialise<3>, Finalise<3>});
    // Module 2 fails while the count is 2, so just f1 and f0 follow and module 3 is not touched.
    EXPECT_EXIT(StartAndShutDown(0), ::testing::ExitedWithCode(8), "^i0:0 i1:1 i2! f1 f0 $");
    Fill({FailingInitialise<0>, Finalise<0>}, {Initialise<1>, Finalise<1>}, {nullptr, nullptr},
         {nullptr, nullptr});
    EXPECT_EXIT(StartAndShutDown(0), ::testing::ExitedWithCode(8), "^i0! $");
}

TEST(ModuleTableDeathTest, AFinalisationThatFailsRunsOnceAndTheRestStillRun) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    Fill({Initialise<0>, Finalise<0>}, {Initialise<1>, Finalise<1>}, {Initialise<2>, FailingFinalise<2>},
         {Initialise<3>, Finalise<3>});
    // f2 appears once although Shutdown is entered again from inside it, so the count has to drop
    // before a finalisation is called.
    EXPECT_EXIT(StartAndShutDown(5), ::testing::ExitedWithCode(9),
                "^i0:0 i1:1 i2:2 i3:3 count:4 f3 f2! f1 f0 $");
}

}  // namespace
