// The suffix rule and the integer syntax: blanks and tabs, one sign, an
// optional "$" (base 16) or "%" (base 2), digits to the very end.
#include "convert/dimension_arguments.h"

#include "runtime/code_address.h"
#include "runtime/failure.h"
#include "runtime/message_format.h"

ShortText StripSuffix(const ShortText& text) {
    return Substring(text, 1, static_cast<int32_t>(text.length) - SuffixLength);
}

namespace {

int32_t DigitValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

}  // namespace

ScanResult ScanInteger(const ShortText& text) {
    const int32_t length = text.length;
    int32_t position = 1;  // positions count from 1
    auto at = [&](int32_t p) { return text.chars[p - 1]; };
    auto fail = [](int32_t p) { return ScanResult{0, p}; };

    // Blanks and tabs only, and only in front: a blank after the digits is
    // not a digit and fails the text, as the report quoting it shows.
    while (position <= length && (at(position) == ' ' || at(position) == '\t')) ++position;
    bool negative = false;
    if (position <= length && (at(position) == '+' || at(position) == '-')) {
        negative = at(position) == '-';
        ++position;
    }
    if (position > length) return fail(position);
    uint32_t base = 10;
    if (at(position) == '$') {
        base = 16;
        ++position;
    } else if (at(position) == '%') {
        base = 2;
        ++position;
    }
    if (position > length) return fail(position);

    // Decimal covers exactly the signed 32-bit range. "$" and "%" read any 32
    // bits as a bit pattern, with or without a sign: $FFFFFFFF is -1, and a
    // "-" negates modulo 2^32, so -$FFFFFFFF is 1. Sizes given in base 16 or
    // 2 rely on it; the wider limit is not a slip.
    const uint64_t limit = base != 10 ? 0xFFFFFFFFull : negative ? 0x80000000ull : 0x7FFFFFFFull;
    uint64_t magnitude = 0;
    for (; position <= length; ++position) {
        const int32_t digit = DigitValue(at(position));
        if (digit < 0 || static_cast<uint32_t>(digit) >= base) return fail(position);
        // Judged exactly: the magnitude is at most 2^32 - 1, so the product fits in 64 bits.
        const uint64_t next = magnitude * base + static_cast<uint32_t>(digit);
        if (next > limit) return fail(position);
        magnitude = next;
    }
    uint32_t bits = static_cast<uint32_t>(magnitude);
    if (negative) bits = 0u - bits;
    return ScanResult{static_cast<int32_t>(bits), 0};
}

__attribute__((noinline)) int32_t TextToInteger(const ShortText& text) {
    const ScanResult scan = ScanInteger(text);
    if (scan.stopPosition != 0) {
        // The failure names this point, whichever dimension it was.
        uint32_t raisePoint;
        MKKONV_HERE(raisePoint);
        const FormatArgument quoted = TextArgument(text.chars, text.length);
        RaiseFailure(NewFormattedFailure(FailureKinds::ConvertError, "\"%s\" is an invalid integer",
                                         &quoted, 1),
                     raisePoint, nullptr);
    }
    return scan.value;
}
