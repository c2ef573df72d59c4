// The tool's run-time modules, in the order start-up initialises them.
#pragma once

#include <cstdint>

#include "runtime/module_sequence.h"

constexpr int32_t ModuleCount = 4;
extern const RunTimeModule ModuleTable[ModuleCount];
