// The memory routines that the compiler and the platform layer call for
// block copies, fills and comparisons, for the builds that link no C
// library: the Windows build, and the Linux build without the C library.
#include <cstddef>
#include <cstdint>

namespace {

// Four bytes at any address: the x86 reads and writes them unaligned, and
// the type may alias anything, as the bytes of a copy do.
using Word = std::uint32_t __attribute__((may_alias, aligned(1)));

}  // namespace

extern "C" {

// A word at a time: the copies of a run (buffers, the channels, short
// texts, argument texts) are blocks of a few to hundreds of bytes. The
// last word of a block of four bytes or more ends at its last byte and may
// overlap the word before, which is the same bytes copied twice; only a
// block of fewer than four goes byte by byte.
void* memcpy(void* destination, const void* source, std::size_t count) {
    auto* d = static_cast<unsigned char*>(destination);
    const auto* s = static_cast<const unsigned char*>(source);
    if (count < sizeof(Word)) {
        while (count-- > 0) *d++ = *s++;
        return destination;
    }
    const std::uint32_t last = *reinterpret_cast<const Word*>(s + count - sizeof(Word));
    for (; count > sizeof(Word); count -= sizeof(Word), d += sizeof(Word), s += sizeof(Word))
        *reinterpret_cast<Word*>(d) = *reinterpret_cast<const Word*>(s);
    *reinterpret_cast<Word*>(d + count - sizeof(Word)) = last;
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
    const std::uint32_t pattern = 0x01010101u * static_cast<unsigned char>(value);
    for (; count >= sizeof(Word); count -= sizeof(Word), d += sizeof(Word))
        *reinterpret_cast<Word*>(d) = pattern;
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
