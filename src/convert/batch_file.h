// The batch file: one command line that converts c:\dokwan\temp.ps into a
// PDF of the converted page size.
#pragma once

#include <cstdint>

#include "runtime/text_channel.h"

extern TextChannel BatchOut;

void WriteBatchFile(int32_t widthPt, int32_t heightPt);
