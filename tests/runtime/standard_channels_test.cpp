// The standard channels as start-up binds them.
#include "runtime/standard_channels.h"

#include <gtest/gtest.h>

#include "runtime/standard_handles.h"

namespace {

TEST(StandardChannels, AreBoundToTheStandardHandlesAndOutputIsWrittenOutAtEachStatement) {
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
    // The real ones again, for the tests that close channels after this one.
    TakeStandardHandles();
    OpenStandardChannels();
}

}  // namespace
