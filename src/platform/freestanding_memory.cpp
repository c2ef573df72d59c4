// memcpy, memmove, memset and memcmp, for the builds that link no C
// library: the Windows build, and the Linux build without the C library.
// The compiler emits calls to these four in a freestanding program (for the
// copy of a structure or the zeroing of an array, say) wherever it sees
// fit, so each is here even where no source calls it by name. Plain byte
// loops, since what reaches them is short: the pieces a channel copies into
// its 256-byte buffer, and names of at most 255 bytes in the POSIX layer.
// Larger blocks of a fixed size the compiler copies or fills inline
// instead, without a call (AssignName clears a 552-byte channel record
// with a rep stos).
#include <cstddef>

extern "C" {

void* memcpy(void* destination, const void* source, std::size_t count) {
    auto* d = static_cast<unsigned char*>(destination);
    const auto* s = static_cast<const unsigned char*>(source);
    while (count-- > 0) *d++ = *s++;
    return destination;
}

void* memmove(void* destination, const void* source, std::size_t count) {
    auto* d = static_cast<unsigned char*>(destination);
    const auto* s = static_cast<const unsigned char*>(source);
    if (d < s) {
        while (count-- > 0) *d++ = *s++;
    } else {
        while (count-- > 0) d[count] = s[count];
    }
    return destination;
}

void* memset(void* destination, int value, std::size_t count) {
    auto* d = static_cast<unsigned char*>(destination);
    while (count-- > 0) *d++ = static_cast<unsigned char>(value);
    return destination;
}

int memcmp(const void* left, const void* right, std::size_t count) {
    const auto* l = static_cast<const unsigned char*>(left);
    const auto* r = static_cast<const unsigned char*>(right);
    for (; count > 0; --count, ++l, ++r) {
        if (*l != *r) return *l < *r ? -1 : 1;
    }
    return 0;
}
}
