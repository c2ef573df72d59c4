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
void ContextProbeFault();

struct Registers {
    std::uint32_t eax, ebx, ecx, edx, esi, edi, ebp, esp, eflags;
    std::uint32_t es, fs, gs, ds, cs, ss;
};
Registers contextAfter;
std::uint32_t contextSavedEsp, contextSavedEbp, contextSavedGs, contextSavedFs;
}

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
constexpr std::uint32_t FlagsCompared = 0x8D5;  // CF PF AF ZF SF OF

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
    seen = *c;
    seenCode = pointers->ExceptionRecord->ExceptionCode;
    c->Eip += 2;
    if (changeAll) {
        c->Eax = 0xA1A1A1A1;
        c->Ebx = 0xA2A2A2A2;
        c->Ecx = 0xA3A3A3A3;
        c->Edx = 0xA4A4A4A4;
        c->Esi = 0xA5A5A5A5;
        c->Edi = 0xA6A6A6A6;
        c->Ebp = 0xA7A7A7A7;
        c->Esp -= 64;
        c->EFlags = (c->EFlags & ~Carry) | 0x40;
        c->SegEs = 0;
        c->SegFs = 0;
        c->SegGs = c->SegDs;
    }
    return EXCEPTION_CONTINUE_EXECUTION;
}

class FaultContext : public ::testing::Test {
  protected:
    void SetUp() override {
        seen = {};
        contextAfter = {};
        SetUnhandledExceptionFilter(SettingFilter);
    }
    void TearDown() override { SetUnhandledExceptionFilter(nullptr); }
};

TEST_F(FaultContext, TheFilterSeesEveryRegisterOfTheFault) {
    changeAll = false;
    ContextProbe();
    EXPECT_EQ(seenCode, EXCEPTION_ILLEGAL_INSTRUCTION);
    EXPECT_EQ(seen.Eax, 0x11111111u);
    EXPECT_EQ(seen.Ebx, 0x22222222u);
    EXPECT_EQ(seen.Ecx, 0x33333333u);
    EXPECT_EQ(seen.Edx, 0x44444444u);
    EXPECT_EQ(seen.Esi, 0x55555555u);
    EXPECT_EQ(seen.Edi, 0x66666666u);
    EXPECT_EQ(seen.Ebp, 0x77777777u);
    EXPECT_EQ(seen.Esp, contextSavedEsp);
    EXPECT_EQ(seen.Eip, reinterpret_cast<std::uintptr_t>(&ContextProbeFault));
    EXPECT_EQ(seen.EFlags & Carry, Carry);
    EXPECT_EQ(seen.SegDs, Selector(0));
    EXPECT_EQ(seen.SegCs, Selector(1));
    EXPECT_EQ(seen.SegSs, Selector(2));
    EXPECT_EQ(seen.SegGs, contextSavedGs & 0xFFFF);
    EXPECT_EQ(seen.SegFs, Selector(0));
    EXPECT_EQ(seen.SegEs, Selector(5));
    EXPECT_EQ(seen.ContextFlags & (CONTEXT_CONTROL | CONTEXT_INTEGER | CONTEXT_SEGMENTS),
              static_cast<DWORD>(CONTEXT_CONTROL | CONTEXT_INTEGER | CONTEXT_SEGMENTS));
}

TEST_F(FaultContext, ResumingWithoutChangesKeepsEveryRegister) {
    changeAll = false;
    ContextProbe();
    EXPECT_EQ(contextAfter.eax, 0x11111111u);
    EXPECT_EQ(contextAfter.ebx, 0x22222222u);
    EXPECT_EQ(contextAfter.ecx, 0x33333333u);
    EXPECT_EQ(contextAfter.edx, 0x44444444u);
    EXPECT_EQ(contextAfter.esi, 0x55555555u);
    EXPECT_EQ(contextAfter.edi, 0x66666666u);
    EXPECT_EQ(contextAfter.ebp, 0x77777777u);
    EXPECT_EQ(contextAfter.esp, contextSavedEsp);
    EXPECT_EQ(contextAfter.eflags & FlagsCompared, seen.EFlags & FlagsCompared);
    EXPECT_EQ(contextAfter.gs & 0xFFFF, contextSavedGs & 0xFFFF);
    EXPECT_EQ(contextAfter.fs & 0xFFFF, Selector(0));
}

TEST_F(FaultContext, ResumesWithTheRegistersTheFilterLeft) {
    changeAll = true;
    ContextProbe();
    EXPECT_EQ(contextAfter.eax, 0xA1A1A1A1u);
    EXPECT_EQ(contextAfter.ebx, 0xA2A2A2A2u);
    EXPECT_EQ(contextAfter.ecx, 0xA3A3A3A3u);
    EXPECT_EQ(contextAfter.edx, 0xA4A4A4A4u);
    EXPECT_EQ(contextAfter.esi, 0xA5A5A5A5u);
    EXPECT_EQ(contextAfter.edi, 0xA6A6A6A6u);
    EXPECT_EQ(contextAfter.ebp, 0xA7A7A7A7u);
    EXPECT_EQ(contextAfter.esp, contextSavedEsp - 64);
    EXPECT_EQ(contextAfter.eflags & FlagsCompared, (seen.EFlags & FlagsCompared & ~Carry) | 0x40);
    EXPECT_EQ(contextAfter.es & 0xFFFF, 0u);
    EXPECT_EQ(contextAfter.fs & 0xFFFF, 0u);
    EXPECT_EQ(contextAfter.gs & 0xFFFF, Selector(0));
    EXPECT_EQ(contextAfter.ds & 0xFFFF, Selector(0));
    EXPECT_EQ(contextAfter.cs & 0xFFFF, Selector(1));
    EXPECT_EQ(contextAfter.ss & 0xFFFF, Selector(2));
}

}  // namespace
