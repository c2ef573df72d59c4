// Address texts and the frame walk of the reports.
#include "runtime/failure_report.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

std::string Written;

void Record(TextChannel& channel) {
    Written.append(channel.buffer, channel.bufferPos);
    channel.bufferPos = 0;
}

// A channel on a disk-like handle (no character device): the limit is 256.
TextChannel RecordingChannel(HANDLE handle) {
    TextChannel channel;
    AssignName(channel, MakeShortText(""));
    channel.handle = handle;
    channel.mode = Output;
    channel.writeOutOp = Record;
    channel.flushOp = Record;
    return channel;
}

// A chain of frames laid out upward in memory, as on a stack.
std::vector<CallFrame> Chain(size_t length) {
    std::vector<CallFrame> frames(length);
    for (size_t i = 0; i < length; ++i) {
        frames[i].frameLink = i + 1 < length ? &frames[i + 1] : nullptr;
        frames[i].returnAddress = 0x401000 + static_cast<uint32_t>(i);
    }
    return frames;
}

size_t Lines(const std::string& text) {
    size_t count = 0;
    for (size_t at = text.find("\r\n"); at != std::string::npos; at = text.find("\r\n", at + 2)) ++count;
    return count;
}

TEST(AddressText, EightUpperCaseDigits) {
    const ShortText text = AddressText(0x00401A2F);
    EXPECT_EQ(std::string(text.chars, text.length), "00401A2F");
    const ShortText all = AddressText(0xFFFFFFFF);
    EXPECT_EQ(std::string(all.chars, all.length), "FFFFFFFF");
}

TEST(WriteFrameLines, ListsReturnAddressesOutwardToTheLinkOfZero) {
    PendingIoError = 0;
    Written.clear();
    std::vector<CallFrame> frames = Chain(3);
    TextChannel channel = RecordingChannel(nullptr);
    WriteFrameLines(channel, frames.data());
    EXPECT_EQ(Written, "  0x00401000\r\n  0x00401001\r\n  0x00401002\r\n");

    Written.clear();
    WriteFrameLines(channel, nullptr);
    EXPECT_EQ(Written, "");
}

TEST(WriteFrameLines, SkipsZeroReturnAddressesAndStopsAtALinkThatDoesNotRise) {
    PendingIoError = 0;
    Written.clear();
    std::vector<CallFrame> frames = Chain(4);
    frames[1].returnAddress = 0;
    frames[2].frameLink = &frames[0];  // points back down the stack
    TextChannel channel = RecordingChannel(nullptr);
    WriteFrameLines(channel, frames.data());
    EXPECT_EQ(Written, "  0x00401000\r\n  0x00401002\r\n");
}

TEST(WriteFrameLines, ListsOneFrameMoreThanTheLimit) {
    PendingIoError = 0;
    Written.clear();
    std::vector<CallFrame> frames = Chain(400);
    TextChannel disk = RecordingChannel(nullptr);
    WriteFrameLines(disk, frames.data());
    EXPECT_EQ(Lines(Written), 257u);

    Written.clear();
    TextChannel console = RecordingChannel(GetStdHandle(STD_INPUT_HANDLE));
    console.handle = CreateFileA("/dev/null", GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_EQ(GetFileType(console.handle), static_cast<DWORD>(FILE_TYPE_CHAR));
    WriteFrameLines(console, frames.data());
    EXPECT_EQ(Lines(Written), 9u);
    CloseHandle(console.handle);
}

}  // namespace
