// New failures with their messages, built from a format: "%s" inserts a
// text whole (no cut, not scanned again), "%W.Pd" an integer with a minimum
// width W and a minimum number of digits P; "%%" is a percent sign. Other
// bytes are copied.
#pragma once

#include <cstdint>

#include "runtime/failure.h"

struct FormatArgument {
    const char* text;  // for %s
    uint32_t textLength;
    int32_t number;  // for %d
};

inline FormatArgument TextArgument(const char* text, uint32_t length) { return {text, length, 0}; }
inline FormatArgument NumberArgument(int32_t number) { return {nullptr, 0, number}; }

// A new failure of `kind` whose message is `format` with the arguments inserted in order.
const Failure* NewFormattedFailure(const FailureKind& kind, const char* format,
                                   const FormatArgument* arguments, uint32_t argumentCount);

// A new failure of `kind` whose message is a copy of the given bytes.
const Failure* NewFailure(const FailureKind& kind, const char* message, uint32_t length);
