// The standard channels as start-up binds them.
#include "runtime/standard_channels.h"

#include <gtest/gtest.h>

namespace {

TEST(StandardChannels, OutputGoesToTheStandardHandlesAndInputIsAtItsEnd) {
    OpenStandardChannels();
    EXPECT_EQ(ConsoleOut.handle, GetStdHandle(STD_OUTPUT_HANDLE));
    EXPECT_EQ(ReportOut.handle, GetStdHandle(STD_OUTPUT_HANDLE));
    EXPECT_EQ(ErrorOut.handle, GetStdHandle(STD_ERROR_HANDLE));
    EXPECT_EQ(ConsoleIn.handle, GetStdHandle(STD_INPUT_HANDLE));
    EXPECT_EQ(ConsoleIn.mode, Input);

    // Whatever the buffer held, a refill of standard input leaves nothing
    // to read: an empty buffer.
    ConsoleIn.bufferPos = 5;
    ConsoleIn.readEnd = 9;
    ConsoleIn.writeOutOp(ConsoleIn);
    EXPECT_EQ(ConsoleIn.bufferPos, 0);
    EXPECT_EQ(ConsoleIn.readEnd, 0);
}

}  // namespace
