// Construction and cutting of short texts.
#include "runtime/short_text.h"

ShortText ShortTextOf(const char* bytes, int32_t count) {
    ShortText text;
    if (count < 0) count = 0;
    if (count > ShortTextCapacity) count = ShortTextCapacity;
    text.length = static_cast<uint8_t>(count);
    // No copy of nothing: an empty text may come from no bytes at all.
    if (count > 0) __builtin_memcpy(text.chars, bytes, static_cast<uint32_t>(count));
    return text;
}

ShortText Substring(const ShortText& text, int32_t index, int32_t count) {
    if (count < 0) count = 0;
    if (index < 1) index = 1;
    if (index > text.length) return ShortTextOf(text.chars, 0);
    const int32_t available = text.length - index + 1;
    if (count > available) count = available;
    return ShortTextOf(text.chars + index - 1, count);
}
