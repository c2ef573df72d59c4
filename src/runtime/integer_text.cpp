// Integer to decimal text, for WriteInteger and the message formatter's %d.
#include "runtime/integer_text.h"

ShortText IntegerToText(int32_t value) {
    // Taken as unsigned, so that the most negative value's magnitude, which
    // has no signed 32-bit form, is no case of its own.
    uint32_t magnitude =
        value < 0 ? 0u - static_cast<uint32_t>(value) : static_cast<uint32_t>(value);
    char digits[10];
    int32_t count = 0;
    do {
        digits[count++] = static_cast<char>('0' + magnitude % 10);
        magnitude /= 10;
    } while (magnitude != 0);
    ShortText text;
    text.length = 0;
    if (value < 0) text.chars[text.length++] = '-';
    while (count > 0) text.chars[text.length++] = digits[--count];
    return text;
}
