// The registers between the signal context and CONTEXT: a fault taken with
// a known value in every register the filter sees, and a filter that sets
// new values; the code after the fault stores what it resumed with.
#include <gtest/gtest.h>

#include <cstdint>

#include "platform/kernel32.h"

extern "C" {
// Loads known values into the registers (FS the data selector), faults on ud2 at ContextProbeFault
// and, resumed two bytes further on, stores the registers into contextAfter.
void ContextProbe();
// A label inside ContextProbe, not a function to call. It is declared as one only so that its
// address can be compared with the Eip the filter saw.
void ContextProbeFault();

// The assembly stores by fixed offsets, from eax at 0 to ss at 56, four bytes a field, so a field
// added or moved here needs the offsets changed too. Selectors are stored as 16 bits, which is why
// the tests mask them with 0xFFFF.
struct Registers {
    std::uint32_t eax, ebx, ecx, edx, esi, edi, ebp, esp, eflags;
    std::uint32_t es, fs, gs, ds, cs, ss;
};
Registers contextAfter;
// Kept in memory because the filter may change every general register. The stack pointer is saved
// after the pushes and nothing is pushed before the fault, so it is also the Esp expected there.
std::uint32_t contextSavedEsp, contextSavedEbp, contextSavedGs, contextSavedFs;
}

// After the fault the order matters. The general registers are stored before any is reused, and
// esp before pushfl moves it. Moves leave the flags alone, so pushfl still finds those the probe
// resumed with. The stack pointer must be back before the pops, and ES, FS and GS before the
// return to compiled code.
asm(R"(
    .text
    .globl ContextProbe, ContextProbeFault
ContextProbe:
    pushl %ebp
    movl %esp, %ebp
    pushl %ebx
    pushl %esi
    pushl %edi
    movl %esp, contextSavedEsp
    movl %ebp, contextSavedEbp
    movw %gs, contextSavedGs
    movw %fs, contextSavedFs
    movw %ds, %ax
    movw %ax, %fs
    movl $0x11111111, %eax
    movl $0x22222222, %ebx
    movl $0x33333333, %ecx
    movl $0x44444444, %edx
    movl $0x55555555, %esi
    movl $0x66666666, %edi
    movl $0x77777777, %ebp
    stc
ContextProbeFault:
    ud2
    movl %eax, contextAfter+0
    movl %ebx, contextAfter+4
    movl %ecx, contextAfter+8
    movl %edx, contextAfter+12
    movl %esi, contextAfter+16
    movl %edi, contextAfter+20
    movl %ebp, contextAfter+24
    movl %esp, contextAfter+28
    pushfl
    popl contextAfter+32
    movw %es, contextAfter+36
    movw %fs, contextAfter+40
    movw %gs, contextAfter+44
    movw %ds, contextAfter+48
    movw %cs, contextAfter+52
    movw %ss, contextAfter+56
    cld
    movl contextSavedEsp, %esp
    movl contextSavedEbp, %ebp
    movw %ds, %ax
    movw %ax, %es
    movw contextSavedGs, %gs
    movw contextSavedFs, %fs
    popl %edi
    popl %esi
    popl %ebx
    popl %ebp
    ret
)");

namespace {

constexpr std::uint32_t Carry = 0x1;
// 0x800 + 0x80 + 0x40 + 0x10 + 0x4 + 0x1, the arithmetic flags only; the remaining bits are not
// compared.
constexpr std::uint32_t FlagsCompared = 0x8D5;  // CF PF AF ZF SF OF

// The selectors as the test itself runs with them: 0 DS, 1 CS, 2 SS, 3 GS, 4 FS, anything else ES.
std::uint32_t Selector(int which) {
    std::uint16_t value = 0;
    switch (which) {
    case 0: asm volatile("movw %%ds, %0" : "=r"(value)); break;
    case 1: asm volatile("movw %%cs, %0" : "=r"(value)); break;
    case 2: asm volatile("movw %%ss, %0" : "=r"(value)); break;
    case 3: asm volatile("movw %%gs, %0" : "=r"(value)); break;
    case 4: asm volatile("movw %%fs, %0" : "=r"(value)); break;
    default: asm volatile("movw %%es, %0" : "=r"(value)); break;
    }
    return value;
}

CONTEXT seen;
DWORD seenCode;
bool changeAll;

// New values: every general register, the stack pointer 64 bytes lower, the
// carry cleared and the zero flag set, ES and FS null and GS the data selector.
LONG WINAPI SettingFilter(EXCEPTION_POINTERS* pointers) {
    CONTEXT* c = pointers->ContextRecord;
    // Copied before the changes below, so that seen holds the state at the fault even when the
    // filter sets new values.
    seen = *c;
    seenCode = pointers->ExceptionRecord->ExceptionCode;
    // Eip points at the faulting ud2 itself, which is two bytes long. Without the step the probe
    // would resume on it and fault again without end.
    c->Eip += 2;
    if (changeAll) {
        c->Eax = 0xA1A1A1A1;
        c->Ebx = 0xA2A2A2A2;
        c->Ecx = 0xA3A3A3A3;
        c->Edx = 0xA4A4A4A4;
        c->Esi = 0xA5A5A5A5;
        c->Edi = 0xA6A6A6A6;
        c->Ebp = 0xA7A7A7A7;
        // Lower, never higher: the probe's pushfl writes just below the resumed stack pointer, and
        // from a higher one it could overwrite the saved registers or the return address.
        c->Esp -= 64;
        c->EFlags = (c->EFlags & ~Carry) | 0x40;
        // Loading a null selector into ES or FS does not fault, only using it would. DS, CS and SS
        // keep their values, because the probe needs them to go on running and to store its
        // results.
        c->SegEs = 0;
        c->SegFs = 0;
        c->SegGs = c->SegDs;
    }
    return EXCEPTION_CONTINUE_EXECUTION;
}

// The registers that a run of ContextProbe is to show: EAX to EBP in the
// order of Registers, then ESP, the compared flags, and ES, FS and GS; DS,
// CS and SS stay the selectors of the test.
struct Expected {
    std::uint32_t general[7];
    std::uint32_t esp, eflags, es, fs, gs;
};

// What ContextProbe loaded before its fault.
Expected Loaded() {
    return {{0x11111111, 0x22222222, 0x33333333, 0x44444444, 0x55555555, 0x66666666, 0x77777777},
            contextSavedEsp,
            seen.EFlags & FlagsCompared,
            Selector(5),
            Selector(0),
            contextSavedGs & 0xFFFF};
}

// What SettingFilter leaves when it changes every register.
Expected Changed() {
    return {{0xA1A1A1A1, 0xA2A2A2A2, 0xA3A3A3A3, 0xA4A4A4A4, 0xA5A5A5A5, 0xA6A6A6A6, 0xA7A7A7A7},
            contextSavedEsp - 64,
            (seen.EFlags & FlagsCompared & ~Carry) | 0x40,
            0,
            0,
            Selector(0)};
}

void ExpectSame(const Registers& actual, const Expected& expected) {
    const std::uint32_t general[7] = {actual.eax, actual.ebx, actual.ecx, actual.edx,
                                      actual.esi, actual.edi, actual.ebp};
    const char* const names[7] = {"eax", "ebx", "ecx", "edx", "esi", "edi", "ebp"};
    for (int i = 0; i < 7; ++i) EXPECT_EQ(general[i], expected.general[i]) << names[i];
    EXPECT_EQ(actual.esp, expected.esp);
    EXPECT_EQ(actual.eflags & FlagsCompared, expected.eflags);
    EXPECT_EQ(actual.es & 0xFFFF, expected.es);
    EXPECT_EQ(actual.fs & 0xFFFF, expected.fs);
    EXPECT_EQ(actual.gs & 0xFFFF, expected.gs);
    EXPECT_EQ(actual.ds & 0xFFFF, Selector(0));
    EXPECT_EQ(actual.cs & 0xFFFF, Selector(1));
    EXPECT_EQ(actual.ss & 0xFFFF, Selector(2));
}

class FaultContext : public ::testing::Test {
  protected:
    // Both records are cleared, so values left by an earlier test cannot satisfy a later one.
    // changeAll is not reset here; each test sets it before calling the probe.
    void SetUp() override {
        seen = {};
        contextAfter = {};
        SetUnhandledExceptionFilter(SettingFilter);
    }
    // With the filter gone, a fault in a later test is not skipped by two bytes and resumed.
    void TearDown() override { SetUnhandledExceptionFilter(nullptr); }
};

TEST_F(FaultContext, TheFilterSeesEveryRegisterOfTheFault) {
    changeAll = false;
    ContextProbe();
    EXPECT_EQ(seenCode, EXCEPTION_ILLEGAL_INSTRUCTION);
    EXPECT_EQ(seen.Eip, reinterpret_cast<std::uintptr_t>(&ContextProbeFault));
    const Registers inContext = {seen.Eax,   seen.Ebx,   seen.Ecx,   seen.Edx,    seen.Esi,
                                 seen.Edi,   seen.Ebp,   seen.Esp,   seen.EFlags, seen.SegEs,
                                 seen.SegFs, seen.SegGs, seen.SegDs, seen.SegCs,  seen.SegSs};
    ExpectSame(inContext, Loaded());
    EXPECT_EQ(seen.EFlags & Carry, Carry);
}

// The thread goes on with exactly the registers that the filter left in
// the context, changed or not.
TEST_F(FaultContext, ResumesWithTheRegistersTheFilterLeft) {
    const struct {
        const char* what;
        bool changeAll;
        Expected (*expected)();
    } rows[] = {
        {"left as they were", false, Loaded},
        {"every one changed", true, Changed},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        changeAll = row.changeAll;
        contextAfter = {};
        ContextProbe();
        ExpectSame(contextAfter, row.expected());
    }
}

}  // namespace
