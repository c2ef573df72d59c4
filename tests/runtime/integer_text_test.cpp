// Integers as decimal text.
#include "runtime/integer_text.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "short_text_bytes.h"

namespace {

TEST(IntegerToText, DecimalWithoutPadding) {
    struct Case {
        int32_t value;
        const char* text;
    } cases[] = {{0, "0"},
                 {-1, "-1"},
                 {7, "7"},
                 {2147483647, "2147483647"},
                 {INT32_MIN, "-2147483648"},
                 {-1000, "-1000"}};
    for (const Case& c : cases) EXPECT_EQ(Bytes(IntegerToText(c.value)), c.text);
}

}  // namespace
