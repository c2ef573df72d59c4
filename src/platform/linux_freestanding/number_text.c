/* Reading unsigned numbers from text, for the test hooks in the environment. */
#include "system_call.h"

int isxdigit(int c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

static int DigitValue(int c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'z') return c - 'a' + 10;
    if (c >= 'A' && c <= 'Z') return c - 'A' + 10;
    return 99;
}

/* Leading white space, a sign, "0x" for base 16 or 0, "0" for base 0 as
   octal; on overflow the largest value and ERANGE. */
unsigned long strtoul(const char* text, char** stop, int base) {
    const char* p = text;
    while (*p == ' ' || (*p >= '\t' && *p <= '\r')) ++p;
    int negative = 0;
    if (*p == '+' || *p == '-') negative = *p++ == '-';
    if ((base == 0 || base == 16) && p[0] == '0' && (p[1] == 'x' || p[1] == 'X') && DigitValue(p[2]) < 16) {
        p += 2;
        base = 16;
    } else if (base == 0) {
        base = p[0] == '0' ? 8 : 10;
    }
    if (base < 2 || base > 36) {
        if (stop) *stop = (char*)text;
        SystemCallResult(-22); /* EINVAL */
        return 0;
    }
    const char* first = p;
    unsigned long value = 0;
    int overflow = 0;
    for (int digit; (digit = DigitValue(*p)) < base; ++p) {
        if (value > (0xFFFFFFFFul - (unsigned long)digit) / (unsigned long)base) overflow = 1;
        value = value * (unsigned long)base + (unsigned long)digit;
    }
    if (stop) *stop = (char*)(p == first ? text : p);
    if (overflow) {
        SystemCallResult(-34); /* ERANGE */
        return 0xFFFFFFFFul;
    }
    return negative ? -value : value;
}
