// The reports that end a failed run: the unhandled-failure report and the
// run-time error report, with their address and frame lines.
#pragma once

#include <cstdint>

#include "runtime/failure.h"
#include "runtime/short_text.h"
#include "runtime/text_channel.h"

// Exactly eight upper-case hexadecimal digits.
ShortText AddressText(uint32_t address);

// "  0x" and the address, then the line end.
void WriteAddressLine(TextChannel& channel, uint32_t address);

// The return addresses of the frames from `frame` outward, one line each.
void WriteFrameLines(TextChannel& channel, const CallFrame* frame);

[[noreturn]] void ReportUnhandledFailure(const Failure* failure, uint32_t originAddress,
                                         const CallFrame* originFrame);
void ReportRunError();
