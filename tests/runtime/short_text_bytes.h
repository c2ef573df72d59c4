// Short texts in the tests: made from a std::string's bytes, and read back
// as one.
#pragma once

#include <string>

#include "runtime/short_text.h"

inline ShortText Text(const std::string& bytes) {
    return ShortTextOf(bytes.data(), static_cast<int32_t>(bytes.size()));
}

inline std::string Bytes(const ShortText& text) { return std::string(text.chars, text.length); }
