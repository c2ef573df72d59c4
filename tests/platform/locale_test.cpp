// GetThreadLocale and GetLocaleInfoA: the decimal separator of a fixed
// locale under the Windows buffer rules.
#include <gtest/gtest.h>

#include "platform/kernel32.h"

namespace {

TEST(GetLocaleInfoA, AnswersTheDecimalSeparatorUnderTheBufferRules) {
    const LCID locale = GetThreadLocale();
    EXPECT_NE(locale, 0u);
    char buffer[4] = "XXX";  // the size the tool passes
    EXPECT_EQ(GetLocaleInfoA(locale, LOCALE_SDECIMAL, buffer, sizeof buffer), 2);
    EXPECT_STREQ(buffer, ".");

    const struct {
        const char* what;
        LCTYPE type;
        int size;
        DWORD error;
    } refused[] = {
        {"too small for the zero", LOCALE_SDECIMAL, 1, ERROR_INSUFFICIENT_BUFFER},
        {"another item", LOCALE_SDECIMAL + 1, 4, ERROR_INVALID_FLAGS},
    };
    for (const auto& row : refused) {
        char small[4] = "XXX";
        SetLastError(0);
        EXPECT_EQ(GetLocaleInfoA(locale, row.type, small, row.size), 0) << row.what;
        EXPECT_EQ(GetLastError(), row.error) << row.what;
        EXPECT_STREQ(small, "XXX") << row.what;
    }
}

}  // namespace
