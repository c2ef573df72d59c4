// GetThreadLocale and GetLocaleInfoA for the one item the tool asks for at
// start-up, the decimal separator, which nothing it writes uses: one fixed
// locale, English (United States), whose separator is the point.
#include "kernel32_declarations.h"

namespace {

constexpr LCID kLocale = 0x0409;

}  // namespace

LCID WINAPI GetThreadLocale() {
    return kLocale;
}

int WINAPI GetLocaleInfoA(LCID locale, LCTYPE type, LPSTR data, int size) {
    (void)locale;  // every locale answers as the one fixed locale
    if (type != LOCALE_SDECIMAL) {
        SetLastError(ERROR_INVALID_FLAGS);
        return 0;
    }
    // The count includes the terminating zero.
    if (size < 2) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return 0;
    }
    data[0] = '.';
    data[1] = '\0';
    return 2;
}
