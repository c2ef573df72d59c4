// GetThreadLocale and GetLocaleInfoA: a fixed locale under the Windows
// buffer rules.
#include <gtest/gtest.h>

#include "platform/kernel32.h"

namespace {

TEST(GetLocaleInfoA, AnswersItemsUnderTheBufferRules) {
    LCID locale = GetThreadLocale();
    EXPECT_NE(locale, 0u);
    char buffer[8] = "XXXXXXX";
    EXPECT_EQ(GetLocaleInfoA(locale, LOCALE_SDECIMAL, buffer, sizeof buffer), 2);
    EXPECT_STREQ(buffer, ".");
    EXPECT_EQ(GetLocaleInfoA(locale, LOCALE_STHOUSAND, buffer, sizeof buffer), 2);
    EXPECT_STREQ(buffer, ",");
    EXPECT_EQ(GetLocaleInfoA(locale, LOCALE_SMONTHNAME1 + 8, nullptr, 0), 10);  // "September"

    EXPECT_EQ(GetLocaleInfoA(locale, LOCALE_SMONTHNAME1 + 8, buffer, sizeof buffer), 0);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
    EXPECT_EQ(GetLocaleInfoA(locale, 0x7777, buffer, sizeof buffer), 0);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_FLAGS));
}

}  // namespace
