// Short texts: up to 255 one-byte characters with their length, held in
// place (no heap), as every argument, piece of output and number text is.
#pragma once

#include <cstddef>
#include <cstdint>

constexpr int32_t ShortTextCapacity = 255;

struct ShortText {
    uint8_t length;
    char chars[ShortTextCapacity];
};

// The first min(count, 255) bytes at `bytes` as a short text; count < 0 gives the empty text.
ShortText ShortTextOf(const char* bytes, int32_t count);

// A short text of a string literal. Built when it is used: a 256-byte image
// of every literal in the program would be most of its read-only data.
template <std::size_t N>
inline ShortText MakeShortText(const char (&literal)[N]) {
    static_assert(N - 1 <= ShortTextCapacity, "a short text holds at most 255 characters");
    return ShortTextOf(literal, static_cast<int32_t>(N - 1));
}

// Substring rules of the dimension reader: positions count from 1, an index
// below 1 counts as 1, a negative count as 0, and the result is cut at the end.
ShortText Substring(const ShortText& text, int32_t index, int32_t count);
