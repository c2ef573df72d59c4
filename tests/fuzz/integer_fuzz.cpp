// Fuzz target of the integer reader: any text of up to 255 bytes. ScanInteger
// must agree with the reader below on value and stop position, and
// TextToInteger must return that value or raise ECONVERTERROR quoting the
// text. The reference judges the range by counting significant digits and
// comparing them as text, never by arithmetic near the limit.
#include <csetjmp>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "convert/dimension_arguments.h"
#include "fuzz_memory.h"
#include "runtime/failure.h"

namespace {

struct Reference {
    int32_t value;
    int32_t stop;  // 0 on success, else the 1-based position of the failure
};

int Digit(char c, int base) {
    int v = -1;
    if (c >= '0' && c <= '9') v = c - '0';
    if (c >= 'a' && c <= 'f') v = c - 'a' + 10;
    if (c >= 'A' && c <= 'F') v = c - 'A' + 10;
    return v < base ? v : -1;
}

// Whether the significant digits (no leading zero) exceed the limit.
bool TooLarge(const std::string& significant, int base, bool negative) {
    if (base == 16) return significant.size() > 8;
    if (base == 2) return significant.size() > 32;
    const std::string limit = negative ? "2147483648" : "2147483647";
    if (significant.size() != limit.size()) return significant.size() > limit.size();
    return significant > limit;
}

Reference Read(const std::string& s) {
    const int32_t n = static_cast<int32_t>(s.size());
    int32_t i = 0;  // 0-based here; positions reported 1-based
    while (i < n && (s[i] == ' ' || s[i] == '\t')) ++i;
    bool negative = false;
    if (i < n && (s[i] == '-' || s[i] == '+')) negative = s[i++] == '-';
    if (i == n) return {0, i + 1};
    int base = 10;
    if (s[i] == '$')
        base = 16, ++i;
    else if (s[i] == '%')
        base = 2, ++i;
    if (i == n) return {0, i + 1};
    std::string significant;
    uint64_t magnitude = 0;
    for (; i < n; ++i) {
        const int d = Digit(s[i], base);
        if (d < 0) return {0, i + 1};
        if (!significant.empty() || d != 0) significant += s[i] >= 'a' ? s[i] - 'a' + 'A' : s[i];
        if (TooLarge(significant, base, negative)) return {0, i + 1};
        magnitude = magnitude * base + d;  // below 2^33: no overflow
    }
    uint32_t bits = static_cast<uint32_t>(magnitude);
    if (negative) bits = ~bits + 1;
    int32_t value;
    std::memcpy(&value, &bits, sizeof value);
    return {value, 0};
}

std::jmp_buf raised;
std::string raisedMessage;

void CatchFailure(const Failure* failure, uint32_t, const CallFrame*) {
    raisedMessage.assign(failure->message, failure->messageLength);
    std::longjmp(raised, 1);
}

void Check(bool holds) {
    if (!holds) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    ShortText text = ShortTextOf(reinterpret_cast<const char*>(data), static_cast<int32_t>(size));
    const std::string s(text.chars, text.length);
    const Reference expected = Read(s);

    const ScanResult scan = ScanInteger(text);
    Check(scan.stopPosition == expected.stop);
    Check(scan.value == expected.value);

    StartFuzzInput();
    UnhandledFailureHook = CatchFailure;
    // volatile: read after a longjmp.
    volatile bool failed = false;
    volatile int32_t value = 0;
    if (setjmp(raised) == 0) {
        value = TextToInteger(text);
    } else {
        failed = true;
    }
    Check(failed == (expected.stop != 0));
    if (failed) {
        Check(raisedMessage == "\"" + s + "\" is an invalid integer");
    } else {
        Check(value == expected.value);
    }
    EndFuzzInput();
    return 0;
}
