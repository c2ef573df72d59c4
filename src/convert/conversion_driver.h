// The page dimensions of one run and the driver that fills them.
#pragma once

#include <cstdint>

#include "runtime/short_text.h"

// Each set once per run, in the order the driver runs its steps.
extern ShortText WidthText;
extern ShortText HeightText;
extern int32_t WidthMm;
extern int32_t HeightMm;
extern int32_t WidthPt;
extern int32_t HeightPt;

// The tool's main body: the usage run or the conversion run.
void RunConversion();
