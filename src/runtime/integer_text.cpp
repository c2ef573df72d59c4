// Integer to decimal text.
#include "runtime/integer_text.h"

ShortText IntegerToText(int32_t value) {
    // The one value whose magnitude has no signed 32-bit form.
    if (value == INT32_MIN) return MakeShortText("-2147483648");
    char digits[10];
    int32_t count = 0;
    uint32_t magnitude = static_cast<uint32_t>(value < 0 ? -value : value);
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
