// The three standard handles, taken once at start-up and kept for the
// whole run.
#pragma once

#include "platform/kernel32.h"

extern HANDLE StandardInput;
extern HANDLE StandardOutput;
extern HANDLE StandardError;

// GetStdHandle for input, output and error, in this order, untested: an
// unusable handle first shows when a write-out on it fails.
void TakeStandardHandles();

// Whether `handle` is one of the three, which no channel ever closes.
bool IsStandardHandle(HANDLE handle);
