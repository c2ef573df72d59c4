// Reading a dimension argument: the five-character suffix dropped, the rest
// read as a signed 32-bit integer.
#pragma once

#include <cstdint>

#include "runtime/short_text.h"

constexpr int32_t SuffixLength = 5;

ShortText StripSuffix(const ShortText& text);

// The value, and 0 as the stop position when the whole text is an integer;
// otherwise a non-zero stop position (the failing character's, counted from
// 1, or one past the end) and the value 0.
struct ScanResult {
    int32_t value;
    int32_t stopPosition;
};
ScanResult ScanInteger(const ShortText& text);

// The value of the text, or the ECONVERTERROR failure quoting the text.
int32_t TextToInteger(const ShortText& text);
