// Small assembly routines that each raise one processor fault, for the
// tests of the exception filter. A probe returns 0 when it was not
// interrupted; a filter that resumes at ProbeResume with Esp set to
// probeStack makes it return the filter's Eax instead.
#pragma once

#include <cstdint>

extern "C" {
int ProbeX87InvalidOperation();
int ProbeX87DivideByZero();
int ProbeX87Overflow();
int ProbeX87Underflow();
int ProbeX87InexactResult();
int ProbeX87StackOverflow();
int ProbeIntegerDivide();
int ProbeWriteToLowAddress();
int ProbeReadFromLowAddress();
int ProbeReadFromProbeAddress();
int ProbeWriteToProbeAddress();
// Reads the four bytes at probeAddress with the alignment check on (the AC
// flag), so that an address that is not a multiple of 4 traps; the flag is
// off again when it returns, and a filter that resumes must clear it.
int ProbeAlignmentCheckedRead();
// Calls the code at probeAddress.
int ProbeCallProbeAddress();
int ProbePrivilegedInstruction();
int ProbeBreakpoint();
int ProbeIllegalInstruction();
int ProbeStackExhaustion();

void ProbeResume();
// Ends the instructions of ProbeX87InvalidOperation in which its trap is taken.
void ProbeX87InvalidOperationEnd();

// Set by every probe: its frame pointer, and its stack pointer after the
// saved registers, where ProbeResume expects it.
extern std::uint32_t probeFrame;
extern std::uint32_t probeStack;
// The address ProbeReadFromProbeAddress reads.
extern std::uint32_t probeAddress;
}

// The address a low-address probe touches.
constexpr std::uint32_t ProbeLowAddress = 0x10;
