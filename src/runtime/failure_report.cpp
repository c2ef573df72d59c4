// Writing the failure reports on ReportOut.
#include "runtime/failure_report.h"

#include "runtime/run_error_codes.h"
#include "runtime/standard_channels.h"

namespace {

// The count is tested after a frame's line is written, so a limit of 8
// lists 9 frames and one of 256 lists 257: one more than the limit. The
// report of a runaway recursion is that long, on a console and in a file,
// and whoever reads such reports counts on its length: neither the limits
// nor the place of the test is a slip.
constexpr int32_t CharDeviceFrameLimit = 8;
constexpr int32_t FrameLimit = 256;

// Set while the unhandled-failure report is being written. A line of the
// report that standard output refuses raises a new failure from inside the
// report; that failure would meet the same refusal, so instead of a second
// report the run ends at once with the status of the first failure.
bool ReportInProgress;

}  // namespace

ShortText AddressText(uint32_t address) {
    static const char Digits[] = "0123456789ABCDEF";
    ShortText text;
    text.length = 8;
    for (int32_t i = 7; i >= 0; --i) {
        text.chars[i] = Digits[address & 0xF];
        address >>= 4;
    }
    return text;
}

void WriteAddressLine(TextChannel& channel, uint32_t address) {
    WriteText(channel, MakeShortText("  0x"), 0);
    WriteText(channel, AddressText(address), 0);
    EndLine(channel);
}

void WriteFrameLines(TextChannel& channel, const CallFrame* frame) {
    const int32_t limit = IsCharDevice(channel.handle) ? CharDeviceFrameLimit : FrameLimit;
    const CallFrame* current = frame;
    int32_t previous = reinterpret_cast<int32_t>(current) - 1;
    int32_t count = 0;
    // Frames lie further up the stack the further out they are; a link that
    // does not lie above its frame ends the chain (the driver's link is 0).
    while (reinterpret_cast<int32_t>(current) > previous) {
        if (current != nullptr && current->returnAddress != 0)
            WriteAddressLine(channel, current->returnAddress);
        ++count;
        if (count > limit) break;
        previous = reinterpret_cast<int32_t>(current);
        current = current != nullptr ? current->frameLink : nullptr;
    }
}

void ReportUnhandledFailure(const Failure* failure, uint32_t originAddress,
                            const CallFrame* originFrame) {
    if (ReportInProgress) EndRun(FailureExitStatus);
    ReportInProgress = true;
    WriteText(ReportOut, MakeShortText("An unhandled exception occurred at 0x"), 0);
    WriteText(ReportOut, AddressText(originAddress), 0);
    WriteText(ReportOut, MakeShortText(" :"), 0);
    EndLine(ReportOut);
    CheckIo();
    WriteLongText(ReportOut, failure->message, failure->messageLength, 0);
    EndLine(ReportOut);
    CheckIo();
    WriteAddressLine(ReportOut, originAddress);
    CheckIo();
    // No CheckIo after the frame lines: a frame line that cannot be written
    // leaves its code for the CheckIo after the empty line.
    WriteFrameLines(ReportOut, originFrame);
    EndLine(ReportOut);
    CheckIo();
    EndRun(FailureExitStatus);
}

// Without a CheckIo anywhere: this report is written by Shutdown, and a
// CheckIo that raised here would end the run through Shutdown once more.
void ReportRunError() {
    // A fault inside this report (a stack that can grow no further) ends the
    // run with its own run-time error, and Shutdown writes that one's report
    // from here again: the unfinished line of the first, still in the
    // buffer, goes, so that the new report starts a line of its own.
    ReportOut.bufferPos = 0;
    WriteText(ReportOut, MakeShortText("Runtime error "), 0);
    WriteInteger(ReportOut, RunErrorRecord.code, 0);
    WriteText(ReportOut, MakeShortText(" at 0x"), 0);
    WriteText(ReportOut, AddressText(RunErrorRecord.originAddress), 0);
    EndLine(ReportOut);
    WriteAddressLine(ReportOut, RunErrorRecord.originAddress);
    WriteFrameLines(ReportOut, RunErrorRecord.originFrame);
    EndLine(ReportOut);
}
