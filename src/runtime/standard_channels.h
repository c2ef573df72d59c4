// The four standard channels, bound to the standard handles.
#pragma once

#include "runtime/text_channel.h"

extern TextChannel ConsoleIn;
extern TextChannel ConsoleOut;  // the driver's lines
extern TextChannel ReportOut;   // the failure reports, on the same handle
extern TextChannel ErrorOut;

// Binds the channels to the standard handles, which must have been taken.
void OpenStandardChannels();
