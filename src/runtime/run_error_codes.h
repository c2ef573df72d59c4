// The run-time error codes that the run-time services raise or end with by
// name, and the exit status of a failure report. Every source of a code
// shares one code space (see RunErrorTable); the exception codes that
// FaultTable maps to these are the Windows names of platform/kernel32.h.
#pragma once

#include <cstdint>

namespace RunErrorCodes {

// PendingIoError values that the channels set themselves (CheckIo raises
// them); the other I/O codes are Windows error codes passed on.
constexpr uint16_t DiskFull = 101;
constexpr uint16_t FileNotAssigned = 102;
constexpr uint16_t FileNotOpen = 103;
constexpr uint16_t FileNotOpenForInput = 104;
constexpr uint16_t FileNotOpenForOutput = 105;

// The memory manager: memory that cannot be had, a release of a block it
// did not hand out. Both rows stand for one of the ReservedFailures.
constexpr uint16_t OutOfMemory = 203;
constexpr uint16_t InvalidPointer = 204;

// Processor faults, through FaultTable.
constexpr uint16_t DivisionByZero = 200;
constexpr uint16_t RangeCheck = 201;
constexpr uint16_t StackOverflow = 202;
constexpr uint16_t FloatOverflow = 205;
constexpr uint16_t FloatUnderflow = 206;
constexpr uint16_t InvalidFloatOperation = 207;
constexpr uint16_t ArithmeticOverflow = 215;
constexpr uint16_t AccessViolation = 216;

// 217 has two meanings that share the number: a fault that has no code of
// its own, and a failure that nothing handled while no hook was there to
// report it.
constexpr uint16_t UnlistedFault = 217;
constexpr uint16_t UnhandledFailure = 217;

}  // namespace RunErrorCodes

// The exit status of every run that ends with the failure report.
constexpr uint16_t FailureExitStatus = 217;
