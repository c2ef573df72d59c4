// The three standard handles and the four standard channels on them.
#pragma once

#include "platform/kernel32.h"
#include "runtime/text_channel.h"

extern HANDLE StandardInput;
extern HANDLE StandardOutput;
extern HANDLE StandardError;

extern TextChannel ConsoleIn;
extern TextChannel ConsoleOut;  // the driver's lines
extern TextChannel ReportOut;   // the failure reports, on the same handle
extern TextChannel ErrorOut;

// Takes the standard handles and binds the channels to them.
void OpenStandardChannels();
