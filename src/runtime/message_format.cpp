// The message formatter. It runs twice over the format, once to measure the
// message and once to fill the block made for it, so a message has no fixed
// length limit.
#include "runtime/message_format.h"

#include "runtime/integer_text.h"
#include "runtime/memory_manager.h"

namespace {

// Writes the formatted message into `out` (when not null); returns its length.
uint32_t Format(char* out, const char* format, const FormatArgument* arguments,
                uint32_t argumentCount) {
    uint32_t length = 0;
    uint32_t next = 0;
    auto put = [&](char c) {
        if (out != nullptr) out[length] = c;
        ++length;
    };
    for (const char* f = format; *f != 0; ++f) {
        if (*f != '%') {
            put(*f);
            continue;
        }
        const char* directive = f + 1;
        if (*directive == '%') {
            put('%');
            f = directive;
            continue;
        }
        int32_t width = 0;
        int32_t precision = 1;
        while (*directive >= '0' && *directive <= '9') width = width * 10 + (*directive++ - '0');
        if (*directive == '.') {
            ++directive;
            precision = 0;
            while (*directive >= '0' && *directive <= '9')
                precision = precision * 10 + (*directive++ - '0');
        }
        if ((*directive != 's' && *directive != 'd') || next >= argumentCount) {
            put(*f);  // not a directive that we know: the percent sign stands for itself
            continue;
        }
        const FormatArgument& argument = arguments[next++];
        f = directive;
        if (*directive == 's') {
            for (int32_t pad = width - static_cast<int32_t>(argument.textLength); pad > 0; --pad)
                put(' ');
            for (uint32_t i = 0; i < argument.textLength; ++i) put(argument.text[i]);
            continue;
        }
        const ShortText text = IntegerToText(argument.number);
        const int32_t sign = argument.number < 0 ? 1 : 0;
        // A precision of 0 writes no digit for the value 0.
        const int32_t count = precision == 0 && argument.number == 0 ? 0 : text.length - sign;
        const int32_t zeros = precision > count ? precision - count : 0;
        for (int32_t pad = width - zeros - count - sign; pad > 0; --pad) put(' ');
        if (sign != 0) put('-');
        for (int32_t i = 0; i < zeros; ++i) put('0');
        for (int32_t i = sign; i < sign + count; ++i) put(text.chars[i]);
    }
    return length;
}

}  // namespace

// Record and text share one block, the text directly behind the record, so a single ReleaseMemory
// frees both. Exhaustion ends the run inside AllocateMemory, hence no null test. The kind is kept
// by address and must outlive the failure.
const Failure* NewFormattedFailure(const FailureKind& kind, const char* format,
                                   const FormatArgument* arguments, uint32_t argumentCount) {
    const uint32_t length = Format(nullptr, format, arguments, argumentCount);
    Failure* failure = static_cast<Failure*>(AllocateMemory(sizeof(Failure) + length));
    char* message = reinterpret_cast<char*>(failure + 1);
    Format(message, format, arguments, argumentCount);
    failure->kind = &kind;
    failure->messageLength = length;
    failure->message = message;
    return failure;
}

// Passing the message as an argument rather than as the format keeps its percent signs literal.
const Failure* NewFailure(const FailureKind& kind, const char* message, uint32_t length) {
    const FormatArgument whole = TextArgument(message, length);
    return NewFormattedFailure(kind, "%s", &whole, 1);
}
