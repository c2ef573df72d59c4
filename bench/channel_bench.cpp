// The channel write path: the two report lines' statements, into a fake
// write-out that only empties the buffer, and into /dev/null.
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>

#include "bench_clock.h"
#include "benchmarks.h"
#include "runtime/standard_channels.h"
#include "runtime/standard_handles.h"
#include "runtime/text_channel.h"

namespace {

void DiscardWriteOut(TextChannel& channel) { channel.bufferPos = 0; }

// "Abmessungen =  210 x 297" and "            => 595 x 842", as the driver writes them.
void WriteReportLines(TextChannel& channel) {
    WriteText(channel, MakeShortText("Abmessungen =  "), 0);
    WriteText(channel, MakeShortText("210"), 0);
    WriteText(channel, MakeShortText(" x "), 0);
    WriteText(channel, MakeShortText("297"), 0);
    EndLine(channel);
    WriteText(channel, MakeShortText("            => "), 0);
    WriteInteger(channel, 595, 0);
    WriteText(channel, MakeShortText(" x "), 0);
    WriteInteger(channel, 842, 0);
    EndLine(channel);
}

}  // namespace

void BenchmarkChannelWrites() {
    std::printf("Channel writes (two report lines)\n");
    static TextChannel fake;
    AssignName(fake, MakeShortText("fake"));
    fake.mode = Output;
    fake.writeOutOp = DiscardWriteOut;
    fake.flushOp = DiscardWriteOut;
    PendingIoError = 0;
    std::printf("  fake write-out   %8.1f ns\n",
                NanosecondsPerCall([](uint64_t) { WriteReportLines(fake); }));

    // Standard output on /dev/null for the length of the measurement.
    std::fflush(stdout);
    const int savedOut = dup(1);
    const int devNull = open("/dev/null", O_WRONLY);
    dup2(devNull, 1);
    TakeStandardHandles();
    OpenStandardChannels();
    const double ns = NanosecondsPerCall([](uint64_t) { WriteReportLines(ConsoleOut); });
    const uint16_t pending = PendingIoError;
    dup2(savedOut, 1);
    close(devNull);
    close(savedOut);
    std::printf("  /dev/null        %8.1f ns (two WriteFile calls)%s\n", ns,
                pending != 0 ? "  I/O error!" : "");
}
