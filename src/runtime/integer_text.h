// Decimal text of a signed 32-bit integer: a minus sign when negative, no
// plus sign, no leading zeros, no padding.
#pragma once

#include <cstdint>

#include "runtime/short_text.h"

ShortText IntegerToText(int32_t value);
