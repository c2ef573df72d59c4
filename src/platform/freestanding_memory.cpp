// The memory routines that the compiler and the platform layer call for
// block copies, fills and comparisons, for the builds that link no C
// library: the Windows build, and the Linux build without the C library.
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
