// The standard channels as start-up binds them.
#include "runtime/standard_channels.h"

#include <gtest/gtest.h>

#include "runtime/standard_handles.h"

namespace {

TEST(StandardChannels, OutputGoesToTheStandardHandlesAndInputIsAtItsEnd) {
    StandardInput = reinterpret_cast<HANDLE>(0x31);
    StandardOutput = reinterpret_cast<HANDLE>(0x32);
    StandardError = reinterpret_cast<HANDLE>(0x33);
    OpenStandardChannels();
    EXPECT_EQ(ConsoleOut.handle, StandardOutput);
    EXPECT_EQ(ReportOut.handle, StandardOutput);
    EXPECT_EQ(ErrorOut.handle, StandardError);
    EXPECT_EQ(ConsoleIn.handle, StandardInput);
    EXPECT_EQ(ConsoleIn.mode, Input);
    for (TextChannel* channel : {&ConsoleOut, &ReportOut, &ErrorOut}) {
        EXPECT_EQ(channel->mode, Output);
        EXPECT_EQ(channel->writeOutOp, WriteOut);
        EXPECT_EQ(channel->flushOp, WriteOut);
    }
    EXPECT_EQ(ConsoleIn.flushOp, nullptr);

    // Whatever the buffer held, a refill of standard input leaves nothing
    // to read: an empty buffer.
    ConsoleIn.bufferPos = 5;
    ConsoleIn.readEnd = 9;
    ConsoleIn.writeOutOp(ConsoleIn);
    EXPECT_EQ(ConsoleIn.bufferPos, 0);
    EXPECT_EQ(ConsoleIn.readEnd, 0);
    // The real ones again, for the tests that close channels after this one.
    TakeStandardHandles();
    OpenStandardChannels();
}

}  // namespace
