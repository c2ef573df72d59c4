// Binding the standard channels at start-up. Every output channel writes
// out at each line end, whatever the handle is: the type is never asked.
#include "runtime/standard_channels.h"

#include "runtime/standard_handles.h"

TextChannel ConsoleIn;
TextChannel ConsoleOut;
TextChannel ReportOut;
TextChannel ErrorOut;

namespace {

// Nothing reads standard input; its refill finds the end at once.
void RefillNothing(TextChannel& channel) {
    channel.bufferPos = 0;
    channel.readEnd = 0;
}

void Bind(TextChannel& channel, HANDLE handle, ChannelMode mode) {
    AssignName(channel, MakeShortText(""));
    channel.handle = handle;
    channel.mode = mode;
    channel.closeOp = FileClose;
    if (mode == Output) {
        channel.writeOutOp = WriteOut;
        channel.flushOp = WriteOut;
    } else {
        channel.writeOutOp = RefillNothing;
    }
}

}  // namespace

void OpenStandardChannels() {
    Bind(ConsoleIn, StandardInput, Input);
    Bind(ConsoleOut, StandardOutput, Output);
    Bind(ReportOut, StandardOutput, Output);
    Bind(ErrorOut, StandardError, Output);
}
