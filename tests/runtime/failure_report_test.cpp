// Address texts, the frame walk and the lines of the reports.
#include "runtime/failure_report.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <set>
#include <string>
#include <vector>

#include "app/process_entry.h"
#include "own_terminal.h"
#include "runtime/failure_kind.h"
#include "runtime/memory_manager.h"
#include "runtime/message_format.h"
#include "runtime/run_error_codes.h"
#include "runtime/run_error_table.h"
#include "runtime/standard_channels.h"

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
    for (size_t at = text.find("\r\n"); at != std::string::npos; at = text.find("\r\n", at + 2))
        ++count;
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
    for (int link : {0, 2}) {  // back down the stack, or to its own frame
        PendingIoError = 0;
        Written.clear();
        std::vector<CallFrame> frames = Chain(4);
        frames[1].returnAddress = 0;
        frames[2].frameLink = &frames[link];
        TextChannel channel = RecordingChannel(nullptr);
        WriteFrameLines(channel, frames.data());
        EXPECT_EQ(Written, "  0x00401000\r\n  0x00401002\r\n") << link;
    }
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
    // A terminal of its own, which no other process writes to or locks.
    const int master = OpenOwnTerminal();
    ASSERT_GE(master, 0);
    console.handle = CreateFileA(ptsname(master), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                 FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_EQ(GetFileType(console.handle), static_cast<DWORD>(FILE_TYPE_CHAR));
    WriteFrameLines(console, frames.data());
    EXPECT_EQ(Lines(Written), 9u);
    CloseHandle(console.handle);
    close(master);
}

// The run-time error report, and the same report when Shutdown writes it
// again for a fault that cut the first one short: it starts its own line,
// whatever the first left unwritten.
TEST(ReportRunError, WritesItsLinesFromTheStartOfALine) {
    std::vector<CallFrame> frames = Chain(2);
    const std::string lines =
        "Runtime error 202 at 0x00402A10\r\n  0x00402A10\r\n  0x00401000\r\n  0x00401001\r\n\r\n";
    for (const std::string unfinished : {"", "Runtime error ", "Runtime error 203 at 0x0040"}) {
        SCOPED_TRACE("left in the buffer: [" + unfinished + "]");
        Written.clear();
        AssignName(ReportOut, MakeShortText(""));
        ReportOut.mode = Output;
        ReportOut.writeOutOp = Record;
        ReportOut.flushOp = Record;
        unfinished.copy(ReportOut.buffer, unfinished.size());
        ReportOut.bufferPos = static_cast<int32_t>(unfinished.size());
        RunErrorRecord = {202, true, 0x00402A10, frames.data()};
        ReportRunError();
        EXPECT_EQ(Written, lines);
    }
    RunErrorRecord = {};
}

// ReportUnhandledFailure ends the run, and a second report in one process
// ends it at once, so each report is written in a child process of its
// own. ReportOut hands its lines to a pipe, refusing the write-out of the
// given call (from 1; 0 refuses none) as a full disk does; a failure that
// the report raises on a refused line goes to a hook that tells the pipe
// its message and origin and ends the child with status 3.
struct ReportRun {
    std::string output;  // what reached the channel
    std::string raised;  // the failure raised from inside the report, "" for none
    int status = -1;
};

constexpr char RaisedMark = '\x01';
int ReportPipe = -1;
long RefusedCall = 0;
long WriteOutCalls = 0;

void WriteOrRefuse(TextChannel& channel) {
    if (++WriteOutCalls == RefusedCall) {
        PendingIoError = RunErrorCodes::DiskFull;
    } else if (write(ReportPipe, channel.buffer, static_cast<size_t>(channel.bufferPos)) < 0) {
        _exit(99);
    }
    channel.bufferPos = 0;
}

void TellRaised(const Failure* failure, uint32_t originAddress, const CallFrame*) {
    char text[128];
    const int length =
        std::snprintf(text, sizeof text, "%c%.*s at %08X", RaisedMark,
                      static_cast<int>(failure->messageLength), failure->message, originAddress);
    if (write(ReportPipe, text, static_cast<size_t>(length)) < 0) _exit(98);
    _exit(3);
}

ReportRun RunReport(const std::string& message, const CallFrame* frame, long refusedCall) {
    int ends[2];
    if (pipe(ends) != 0) return {};
    const pid_t child = fork();
    if (child == 0) {
        close(ends[0]);
        ReportPipe = ends[1];
        RefusedCall = refusedCall;
        PendingIoError = 0;
        InitialiseMemoryManager();
        AssignName(ReportOut, MakeShortText(""));
        ReportOut.handle = nullptr;  // no character device: every frame is listed
        ReportOut.mode = Output;
        ReportOut.writeOutOp = WriteOrRefuse;
        ReportOut.flushOp = WriteOrRefuse;
        UnhandledFailureHook = TellRaised;
        RunErrorHook = FailureFromRunError;
        ShutdownHook = Shutdown;
        ReportUnhandledFailure(NewFailure(FailureKinds::ConvertError, message.data(),
                                          static_cast<uint32_t>(message.size())),
                               0x00402A10, frame);
    }
    close(ends[1]);
    std::string got;
    char piece[512];
    for (ssize_t n; (n = read(ends[0], piece, sizeof piece)) > 0;)
        got.append(piece, static_cast<size_t>(n));
    close(ends[0]);
    ReportRun run;
    int status = 0;
    if (waitpid(child, &status, 0) == child && WIFEXITED(status)) run.status = WEXITSTATUS(status);
    const size_t mark = got.find(RaisedMark);
    run.output = got.substr(0, mark);
    if (mark != std::string::npos) run.raised = got.substr(mark + 1);
    return run;
}

const std::string FirstLine = "An unhandled exception occurred at 0x00402A10 :\r\n";
const std::string OriginLine = "  0x00402A10\r\n";

TEST(ReportUnhandledFailure, WritesItsLinesAndEndsWith217) {
    std::vector<CallFrame> frames = Chain(2);
    const struct {
        std::string message;
        const CallFrame* frame;
        std::string lines;
    } rows[] = {
        {"\"abc\" is an invalid integer", nullptr,
         FirstLine + "\"abc\" is an invalid integer\r\n" + OriginLine + "\r\n"},
        {"Disk Full", frames.data(),
         FirstLine + "Disk Full\r\n" + OriginLine + "  0x00401000\r\n  0x00401001\r\n\r\n"},
        {"", nullptr, FirstLine + "\r\n" + OriginLine + "\r\n"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE("message [" + row.message + "]");
        const ReportRun run = RunReport(row.message, row.frame, 0);
        EXPECT_EQ(run.output, row.lines);
        EXPECT_EQ(run.raised, "");
        EXPECT_EQ(run.status, FailureExitStatus);
    }
}

// A refused line leaves Disk Full pending: the report writes nothing more
// and raises it from the CheckIo after that line, or for a frame line from
// the one after the empty line that ends the report.
TEST(ReportUnhandledFailure, ARefusedLineRaisesDiskFullAfterItsLine) {
    std::vector<CallFrame> frames = Chain(2);
    const std::string frameLines[] = {"  0x00401000\r\n", "  0x00401001\r\n"};
    const struct {
        long refusedCall;
        std::string lines;  // what reaches the channel before the refusal
        int checkAfter;     // which of the report's checks raises it
    } rows[] = {
        {1, "", 1},
        {2, FirstLine, 2},
        {3, FirstLine + "shown\r\n", 3},
        {4, FirstLine + "shown\r\n" + OriginLine, 4},
        {5, FirstLine + "shown\r\n" + OriginLine + frameLines[0], 4},
        {6, FirstLine + "shown\r\n" + OriginLine + frameLines[0] + frameLines[1], 4},
    };
    std::string raisedAt[5];
    for (const auto& row : rows) {
        SCOPED_TRACE(::testing::Message() << "write-out " << row.refusedCall << " refused");
        const ReportRun run = RunReport("shown", frames.data(), row.refusedCall);
        EXPECT_EQ(run.output, row.lines);
        EXPECT_EQ(run.status, 3) << "no failure raised from inside the report";
        ASSERT_EQ(run.raised.rfind("Disk Full at ", 0), 0u) << run.raised;
        const std::string at = run.raised.substr(13);
        std::string& known = raisedAt[row.checkAfter];
        if (known.empty()) known = at;
        EXPECT_EQ(at, known) << "raised from another check than the one after line "
                             << row.checkAfter;
    }
    const std::set<std::string> distinct(raisedAt + 1, raisedAt + 5);
    EXPECT_EQ(distinct.size(), 4u) << "each of the four checks raises from a place of its own";
}

}  // namespace
