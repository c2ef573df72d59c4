// The run-time's reports on standard error, for the death tests.
#include "report_to_standard_error.h"

#include <unistd.h>

#include "app/process_entry.h"
#include "runtime/failure.h"
#include "runtime/standard_channels.h"

namespace {

// Sends a channel's buffered bytes to descriptor 2 and empties the buffer. As ReportOut's
// write-out and flush hook it serves full buffers and line ends alike; a failed write ends the
// process with 99.
void ToStandardError(TextChannel& channel) {
    if (write(2, channel.buffer, static_cast<size_t>(channel.bufferPos)) < 0) _exit(99);
    channel.bufferPos = 0;
}

}  // namespace

void EndRunsWithReportsOnStandardError() {
    AssignName(ReportOut, MakeShortText(""));
    ReportOut.mode = Output;
    ReportOut.writeOutOp = ToStandardError;
    ReportOut.flushOp = ToStandardError;
    ShutdownHook = Shutdown;
}
