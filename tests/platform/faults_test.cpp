// SetUnhandledExceptionFilter: faults arrive as Windows exceptions with the
// faulting registers, resume where the filter says, or end the process by
// their signal.
#include <gtest/gtest.h>

#include <csignal>
#include <cstdint>
#include <cstdio>
#include <initializer_list>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include "fault_probes.h"
#include "platform/kernel32.h"

namespace {

struct Seen {
    int calls;
    EXCEPTION_RECORD record;
    CONTEXT context;
};
Seen seen;

LONG WINAPI ResumingFilter(EXCEPTION_POINTERS* pointers) {
    ++seen.calls;
    seen.record = *pointers->ExceptionRecord;
    seen.context = *pointers->ContextRecord;
    pointers->ContextRecord->Eip = reinterpret_cast<std::uintptr_t>(&ProbeResume);
    pointers->ContextRecord->Esp = probeStack;
    pointers->ContextRecord->Eax = 77;
    return EXCEPTION_CONTINUE_EXECUTION;
}

LONG WINAPI SearchingFilter(EXCEPTION_POINTERS*) { return EXCEPTION_CONTINUE_SEARCH; }

// Ends the process with 7 for an access violation, 8 for anything else.
LONG WINAPI ExitingFilter(EXCEPTION_POINTERS* pointers) {
    _exit(pointers->ExceptionRecord->ExceptionCode == EXCEPTION_ACCESS_VIOLATION ? 7 : 8);
}

constexpr DWORD AlignmentCheckFlag = 0x40000;  // EFLAGS.AC

std::uint32_t StackSegment() {
    std::uint32_t ss = 0;
    asm volatile("movl %%ss, %0" : "=r"(ss));
    return ss;
}

class FaultFilterTest : public ::testing::Test {
  protected:
    void SetUp() override {
        seen = {};
        SetUnhandledExceptionFilter(ResumingFilter);
    }
    void TearDown() override { SetUnhandledExceptionFilter(nullptr); }
};

TEST_F(FaultFilterTest, X87InvalidOperationArrivesWithTheFaultingRegistersAndResumes) {
    EXPECT_EQ(ProbeX87InvalidOperation(), 77);
    ASSERT_EQ(seen.calls, 1);
    EXPECT_EQ(seen.record.ExceptionCode, EXCEPTION_FLT_INVALID_OPERATION);
    auto eip = seen.context.Eip;
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(seen.record.ExceptionAddress), eip);
    EXPECT_GT(eip, reinterpret_cast<std::uintptr_t>(&ProbeX87InvalidOperation));
    EXPECT_LE(eip, reinterpret_cast<std::uintptr_t>(&ProbeX87InvalidOperationEnd));
    EXPECT_EQ(seen.context.Ebp, probeFrame);
    EXPECT_EQ(seen.context.Esp, probeStack - 16);
    EXPECT_EQ(seen.context.SegSs, StackSegment());

    // The FPU is usable again after the resumed code reset it.
    volatile double a = 3.0;
    EXPECT_EQ(a * 2.0, 6.0);
}

TEST_F(FaultFilterTest, EachFaultArrivesAsItsWindowsException) {
    const struct {
        const char* what;
        int (*probe)();
        DWORD code;
    } rows[] = {
        {"x87 zero divide", ProbeX87DivideByZero, EXCEPTION_FLT_DIVIDE_BY_ZERO},
        {"x87 overflow", ProbeX87Overflow, EXCEPTION_FLT_OVERFLOW},
        {"x87 underflow", ProbeX87Underflow, EXCEPTION_FLT_UNDERFLOW},
        {"x87 inexact result", ProbeX87InexactResult, EXCEPTION_FLT_INEXACT_RESULT},
        {"x87 register stack", ProbeX87StackOverflow, EXCEPTION_FLT_STACK_CHECK},
        {"integer divide", ProbeIntegerDivide, EXCEPTION_INT_DIVIDE_BY_ZERO},
        {"write", ProbeWriteToLowAddress, EXCEPTION_ACCESS_VIOLATION},
        {"read", ProbeReadFromLowAddress, EXCEPTION_ACCESS_VIOLATION},
        {"int3", ProbeBreakpoint, EXCEPTION_BREAKPOINT},
        {"ud2", ProbeIllegalInstruction, EXCEPTION_ILLEGAL_INSTRUCTION},
        {"hlt", ProbePrivilegedInstruction, EXCEPTION_ACCESS_VIOLATION},
    };
    for (const auto& row : rows) {
        seen = {};
        EXPECT_EQ(row.probe(), 77) << row.what;
        EXPECT_EQ(seen.calls, 1) << row.what;
        EXPECT_EQ(seen.record.ExceptionCode, row.code) << row.what;
        EXPECT_EQ(seen.context.Ebp, probeFrame) << row.what;
    }
}

// Faults on pages that are there but refuse the access: a write to a page
// that may only be read, and code run from a page that may not hold any,
// whose fault the filter sees at the page itself.
TEST_F(FaultFilterTest, AnAccessThePageRefusesIsAnAccessViolation) {
    const struct {
        const char* what;
        int protection;
        int (*probe)();
        bool atThePage;
    } rows[] = {
        {"write to a read-only page", PROT_READ, ProbeWriteToProbeAddress, false},
        {"code run from a data page", PROT_READ | PROT_WRITE, ProbeCallProbeAddress, true},
    };
    for (const auto& row : rows) {
        seen = {};
        void* page = mmap(nullptr, 4096, row.protection, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        ASSERT_NE(page, MAP_FAILED) << row.what;
        static_cast<volatile char*>(page)[0];  // now in place
        probeAddress = reinterpret_cast<std::uintptr_t>(page);
        EXPECT_EQ(row.probe(), 77) << row.what;
        munmap(page, 4096);
        EXPECT_EQ(seen.record.ExceptionCode, EXCEPTION_ACCESS_VIOLATION) << row.what;
        if (row.atThePage) {
            EXPECT_EQ(seen.context.Eip, probeAddress) << row.what;
        }
    }
}

// Resumes like ResumingFilter with the alignment check off again.
LONG WINAPI AlignmentClearingFilter(EXCEPTION_POINTERS* pointers) {
    LONG verdict = ResumingFilter(pointers);
    pointers->ContextRecord->EFlags &= ~AlignmentCheckFlag;
    return verdict;
}

// The bus errors: a page beyond the end of a mapped file is an in-page
// error, a misaligned read with the alignment check on an access violation.
TEST_F(FaultFilterTest, EachBusErrorArrivesAsItsWindowsException) {
    std::FILE* file = std::tmpfile();
    ASSERT_NE(file, nullptr);
    void* page = mmap(nullptr, 4096, PROT_READ, MAP_SHARED, fileno(file), 0);
    ASSERT_NE(page, MAP_FAILED);
    probeAddress = reinterpret_cast<std::uintptr_t>(page) + 8;
    EXPECT_EQ(ProbeReadFromProbeAddress(), 77);
    munmap(page, 4096);
    std::fclose(file);
    EXPECT_EQ(seen.calls, 1);
    EXPECT_EQ(seen.record.ExceptionCode, EXCEPTION_IN_PAGE_ERROR);

    SetUnhandledExceptionFilter(AlignmentClearingFilter);
    alignas(4) static char word[8];
    probeAddress = reinterpret_cast<std::uintptr_t>(word) + 4;
    EXPECT_EQ(ProbeAlignmentCheckedRead(), 0) << "an aligned read does not trap";
    probeAddress = reinterpret_cast<std::uintptr_t>(word) + 1;
    EXPECT_EQ(ProbeAlignmentCheckedRead(), 77);
    EXPECT_EQ(seen.calls, 2);
    EXPECT_EQ(seen.record.ExceptionCode, EXCEPTION_ACCESS_VIOLATION);
    EXPECT_EQ(seen.context.EFlags & AlignmentCheckFlag, AlignmentCheckFlag);
}

// Runs out of stack under a small limit; exits 0 when the filter saw a
// stack overflow and resumed.
[[noreturn]] void ExhaustTheStack() {
    rlimit limit = {1 << 20, 1 << 20};
    setrlimit(RLIMIT_STACK, &limit);
    int resumed = ProbeStackExhaustion();
    _exit(resumed == 77 && seen.record.ExceptionCode == EXCEPTION_STACK_OVERFLOW ? 0 : 1);
}

TEST_F(FaultFilterTest, StackExhaustionIsAStackOverflow) {
    EXPECT_EXIT(ExhaustTheStack(), ::testing::ExitedWithCode(0), "");
}

// Fails the test when it runs: the fault was never the filter's to see.
LONG WINAPI FilterThatMustNotRun(EXCEPTION_POINTERS*) { _exit(3); }

int SendSegmentationFault() {
    kill(getpid(), SIGSEGV);
    return 0;
}

// The filters a child installs, in this order (nullptr takes the filter
// off), before it runs the probe.
[[noreturn]] void FaultUnderFilters(std::initializer_list<LPTOP_LEVEL_EXCEPTION_FILTER> filters,
                                    int (*probe)()) {
    rlimit noCore = {0, 0};
    setrlimit(RLIMIT_CORE, &noCore);
    for (LPTOP_LEVEL_EXCEPTION_FILTER filter : filters) SetUnhandledExceptionFilter(filter);
    probe();
    _exit(0);
}

// How a child ended: by the signal, or with the exit code.
struct Ending {
    int signal;
    int code;
    bool operator()(int status) const {
        return signal != 0 ? WIFSIGNALED(status) && WTERMSIG(status) == signal
                           : WIFEXITED(status) && WEXITSTATUS(status) == code;
    }
};
constexpr Ending BySignal(int signal) { return {signal, 0}; }
constexpr Ending WithCode(int code) { return {0, code}; }

// The newest filter decides a fault; a filter that searches on, or none,
// leaves it to the system, which ends the process by the signal as if no
// handler had ever been installed.
TEST(FaultFilter, TheNewestFilterDecidesAndWithoutOneTheSignalEndsTheProcess) {
    const LPTOP_LEVEL_EXCEPTION_FILTER off = nullptr;
    const struct {
        const char* what;
        std::initializer_list<LPTOP_LEVEL_EXCEPTION_FILTER> filters;
        int (*probe)();
        Ending ending;
    } rows[] = {
        {"x87, the filter searches on",
         {SearchingFilter},
         ProbeX87InvalidOperation,
         BySignal(SIGFPE)},
        {"int3, the filter searches on", {SearchingFilter}, ProbeBreakpoint, BySignal(SIGTRAP)},
        {"write, the filter searches on",
         {SearchingFilter},
         ProbeWriteToLowAddress,
         BySignal(SIGSEGV)},
        {"int3, the filter taken off", {ResumingFilter, off}, ProbeBreakpoint, BySignal(SIGTRAP)},
        {"write, the filter taken off",
         {ResumingFilter, off},
         ProbeWriteToLowAddress,
         BySignal(SIGSEGV)},
        {"a second filter", {SearchingFilter, ExitingFilter}, ProbeWriteToLowAddress, WithCode(7)},
        {"a filter after none",
         {SearchingFilter, off, ExitingFilter},
         ProbeIntegerDivide,
         WithCode(8)},
        // A fault signal that another process sends is no processor fault.
        {"SIGSEGV sent by kill", {FilterThatMustNotRun}, SendSegmentationFault, BySignal(SIGSEGV)},
    };
    for (const auto& row : rows)
        EXPECT_EXIT(FaultUnderFilters(row.filters, row.probe), row.ending, "") << row.what;
}

// The filter of a child that faults once more inside the filter: entered a
// second time, it ends the child with 9.
int (*FaultInsideTheFilter)();
int FilterEntries = 0;

LONG WINAPI FaultingFilter(EXCEPTION_POINTERS*) {
    if (++FilterEntries > 1) _exit(9);
    FaultInsideTheFilter();
    _exit(4);  // the second fault did not end the process
}

// A read from a page beyond the end of its file.
int ReadBeyondAFile() {
    std::FILE* file = std::tmpfile();
    void* page = mmap(nullptr, 4096, PROT_READ, MAP_SHARED, fileno(file), 0);
    probeAddress = reinterpret_cast<std::uintptr_t>(page);
    return ProbeReadFromProbeAddress();
}

[[noreturn]] void FaultTwice(int (*first)(), int (*second)()) {
    FaultInsideTheFilter = second;
    FaultUnderFilters({FaultingFilter}, first);
}

// A fault while the filter runs does not enter the filter again, whatever
// the two faults: the second one ends the process by its signal.
TEST(FaultFilter, AFaultInsideTheFilterEndsTheProcessWithoutEnteringItAgain) {
    const struct {
        const char* what;
        int (*first)();
        int (*second)();
        int signal;
    } rows[] = {
        {"write, then write", ProbeWriteToLowAddress, ProbeWriteToLowAddress, SIGSEGV},
        {"x87, then write", ProbeX87InvalidOperation, ProbeWriteToLowAddress, SIGSEGV},
        {"ud2, then integer divide", ProbeIllegalInstruction, ProbeIntegerDivide, SIGFPE},
        {"int3, then ud2", ProbeBreakpoint, ProbeIllegalInstruction, SIGILL},
        {"write, then int3", ProbeWriteToLowAddress, ProbeBreakpoint, SIGTRAP},
        {"integer divide, then a read beyond a file", ProbeIntegerDivide, ReadBeyondAFile, SIGBUS},
    };
    for (const auto& row : rows)
        EXPECT_EXIT(FaultTwice(row.first, row.second), ::testing::KilledBySignal(row.signal), "")
            << row.what;
}

}  // namespace
