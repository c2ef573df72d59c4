// SetUnhandledExceptionFilter: faults arrive as Windows exceptions with the
// faulting registers, resume where the filter says, or end the process by
// their signal.
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <linux/seccomp.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include "fault_probes.h"
#include "platform/kernel32.h"
#include "system_call_filter.h"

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

// Resumes like ResumingFilter after a call that fails and sets errno.
LONG WINAPI ErrnoSettingFilter(EXCEPTION_POINTERS* pointers) {
    close(-1);
    return ResumingFilter(pointers);
}

// The interrupted code finds errno as it left it, whatever the filter's
// calls did to it.
TEST_F(FaultFilterTest, ResumedCodeKeepsItsErrno) {
    SetUnhandledExceptionFilter(ErrnoSettingFilter);
    errno = ERANGE;
    EXPECT_EQ(ProbeIntegerDivide(), 77);
    EXPECT_EQ(errno, ERANGE);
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

// Taking a filter off before any was set installs nothing: the fault
// signals keep their default action. In a process of its own, since the
// handler stays once installed.
TEST(SetUnhandledExceptionFilter, TakingOffAFilterBeforeAnyWasSetInstallsNoHandler) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            SetUnhandledExceptionFilter(nullptr);
            struct sigaction now;
            sigaction(SIGSEGV, nullptr, &now);
            _exit(now.sa_handler == SIG_DFL ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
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

// Resumes like ResumingFilter, leaving other bytes in the record, which
// the next fault's record may occupy.
LONG WINAPI ScribblingFilter(EXCEPTION_POINTERS* pointers) {
    LONG verdict = ResumingFilter(pointers);
    std::memset(pointers->ExceptionRecord, 0xA5, sizeof *pointers->ExceptionRecord);
    return verdict;
}

TEST_F(FaultFilterTest, ARecordHoldsNothingItsFaultDoesNotSet) {
    SetUnhandledExceptionFilter(ScribblingFilter);
    ProbeReadFromLowAddress();
    SetUnhandledExceptionFilter(ResumingFilter);
    EXPECT_EQ(ProbeIntegerDivide(), 77);
    EXPECT_EQ(seen.record.ExceptionCode, EXCEPTION_INT_DIVIDE_BY_ZERO);
    EXPECT_EQ(seen.record.ExceptionFlags, 0u);
    EXPECT_EQ(seen.record.ExceptionRecord, nullptr);
    EXPECT_EQ(seen.record.NumberParameters, 0u);
    for (auto parameter : seen.record.ExceptionInformation) EXPECT_EQ(parameter, 0u);
}

// The filter runs with the fault signals blocked and every other signal as
// the faulting code had it.
TEST_F(FaultFilterTest, TheHandlerBlocksTheFaultSignalsAndNoOther) {
    const int faultSignals[] = {SIGFPE, SIGSEGV, SIGBUS, SIGILL, SIGTRAP};
    for (int signal : faultSignals) {
        struct sigaction action;
        ASSERT_EQ(sigaction(signal, nullptr, &action), 0);
        for (int other = 1; other < 32; ++other) {
            bool fault = std::find(std::begin(faultSignals), std::end(faultSignals), other) !=
                         std::end(faultSignals);
            EXPECT_EQ(sigismember(&action.sa_mask, other) == 1, fault)
                << signal << " blocks " << other;
        }
        EXPECT_EQ(action.sa_flags & (SA_SIGINFO | SA_ONSTACK), SA_SIGINFO | SA_ONSTACK) << signal;
        EXPECT_EQ(action.sa_flags & (SA_RESETHAND | SA_NODEFER), 0) << signal;
    }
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

[[noreturn]] void FaultUnderFilter(LPTOP_LEVEL_EXCEPTION_FILTER filter, int (*probe)()) {
    rlimit noCore = {0, 0};
    setrlimit(RLIMIT_CORE, &noCore);
    SetUnhandledExceptionFilter(filter);
    probe();
    _exit(0);
}

TEST(FaultFilter, DeclinedOrNoFaultEndsTheProcessByTheSignal) {
    const struct {
        const char* what;
        LPTOP_LEVEL_EXCEPTION_FILTER filter;
        int (*probe)();
        int signal;
    } rows[] = {
        {"x87, the filter searches on", SearchingFilter, ProbeX87InvalidOperation, SIGFPE},
        {"int3, the filter searches on", SearchingFilter, ProbeBreakpoint, SIGTRAP},
        {"write, the filter searches on", SearchingFilter, ProbeWriteToLowAddress, SIGSEGV},
        // A fault signal that another process sends is no processor fault.
        {"SIGSEGV sent by kill", FilterThatMustNotRun, SendSegmentationFault, SIGSEGV},
    };
    for (const auto& row : rows) {
        EXPECT_EXIT(FaultUnderFilter(row.filter, row.probe), ::testing::KilledBySignal(row.signal),
                    "")
            << row.what;
    }
}

[[noreturn]] void FaultAfterTheFilterIsTakenOff(int (*probe)()) {
    rlimit noCore = {0, 0};
    setrlimit(RLIMIT_CORE, &noCore);
    SetUnhandledExceptionFilter(ResumingFilter);
    SetUnhandledExceptionFilter(nullptr);
    probe();
    _exit(0);
}

TEST(FaultFilter, ReturnsThePreviousFilterAndNullRestoresTheDefault) {
    EXPECT_EQ(SetUnhandledExceptionFilter(ResumingFilter), nullptr);
    EXPECT_EQ(SetUnhandledExceptionFilter(SearchingFilter), &ResumingFilter);
    EXPECT_EQ(SetUnhandledExceptionFilter(nullptr), &SearchingFilter);
    // Without a filter a fault ends the process by its signal, as if no
    // handler had ever been installed.
    EXPECT_EXIT(FaultAfterTheFilterIsTakenOff(ProbeBreakpoint), ::testing::KilledBySignal(SIGTRAP),
                "");
    EXPECT_EXIT(FaultAfterTheFilterIsTakenOff(ProbeWriteToLowAddress),
                ::testing::KilledBySignal(SIGSEGV), "");
}

// The handler is installed with the first filter only: a later filter,
// and taking a filter off, install nothing, and a fault reaches the newest
// filter. In a process of its own, which the first sigaction would end
// (the sanitizers' run-time asks for the alternate stack in a handler, so
// only the dispositions are watched).
TEST(FaultFilter, OnlyTheFirstFilterInstallsTheHandler) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            SetUnhandledExceptionFilter(SearchingFilter);
            if (!PlatformTest::FilterSystemCalls({SYS_rt_sigaction, SYS_sigaction},
                                                 SECCOMP_RET_KILL_PROCESS))
                _exit(2);
            SetUnhandledExceptionFilter(nullptr);
            SetUnhandledExceptionFilter(ExitingFilter);
            ProbeWriteToLowAddress();
            _exit(3);
        },
        ::testing::ExitedWithCode(7), "");
}

}  // namespace
