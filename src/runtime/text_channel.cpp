// The text channel operations: naming, opening, buffered writes, line ends,
// write-out and close, each a no-op while an I/O error is pending.
#include "runtime/text_channel.h"

#include "runtime/call_frame.h"
#include "runtime/failure.h"
#include "runtime/integer_text.h"
#include "runtime/run_error_codes.h"
#include "runtime/standard_handles.h"

uint16_t PendingIoError;
DWORD LastOsError;

namespace {

using RunErrorCodes::DiskFull;
using RunErrorCodes::FileNotAssigned;
using RunErrorCodes::FileNotOpen;
using RunErrorCodes::FileNotOpenForOutput;

// The buffering of every write: a piece longer than the free room leaves in
// full-buffer write-outs, whatever PendingIoError says meanwhile.
void PutBytes(TextChannel& channel, const char* bytes, uint32_t count) {
    uint32_t room = static_cast<uint32_t>(channel.bufferSize - channel.bufferPos);
    while (count > room) {
        __builtin_memcpy(channel.buffer + channel.bufferPos, bytes, room);
        bytes += room;
        count -= room;
        channel.bufferPos = channel.bufferSize;
        channel.writeOutOp(channel);
        room = static_cast<uint32_t>(channel.bufferSize - channel.bufferPos);
    }
    // An empty piece may come with no bytes at all (a failure without a message).
    if (count > 0) __builtin_memcpy(channel.buffer + channel.bufferPos, bytes, count);
    channel.bufferPos += static_cast<int32_t>(count);
}

void PutSpaces(TextChannel& channel, uint32_t count) {
    static const char Spaces[16] = {' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ',
                                    ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' '};
    while (count > 0) {
        const uint32_t piece = count < sizeof Spaces ? count : sizeof Spaces;
        PutBytes(channel, Spaces, piece);
        count -= piece;
    }
}

// The mode test shared by the writes and EndLine.
bool ReadyForOutput(TextChannel& channel) {
    if (channel.mode == Output) return true;
    PendingIoError = channel.mode == Input ? FileNotOpenForOutput : FileNotOpen;
    return false;
}

}  // namespace

void AssignName(TextChannel& channel, const ShortText& name) {
    __builtin_memset(&channel, 0, sizeof channel);
    channel.handle = NoHandle;
    channel.mode = Closed;
    channel.bufferSize = ChannelBufferSize;
    channel.buffer = channel.store;
    channel.openOp = FileOpen;
    __builtin_memcpy(channel.name, name.chars, name.length);
}

void OpenForWriting(TextChannel& channel) {
    if (PendingIoError != 0) return;
    // Append is not among the modes that are closed first: a channel left in
    // it counts as not assigned (102) here, although CloseChannel takes it.
    // The tool's channels are never in Append, InOut or an unassigned mode.
    switch (channel.mode) {
    case Closed: break;
    case Input:
    case Output:
    case InOut: CloseChannel(channel); break;
    default: PendingIoError = FileNotAssigned; return;
    }
    channel.mode = Output;
    channel.bufferPos = 0;
    channel.readEnd = 0;
    channel.openOp(channel);
    if (PendingIoError != 0) channel.mode = Closed;
}

void FileOpen(TextChannel& channel) {
    for (char* c = channel.name; *c != 0; ++c) {
        if (*c == '/') *c = '\\';
    }
    if (channel.name[0] == 0) {
        channel.handle = StandardOutput;
    } else {
        SECURITY_ATTRIBUTES inheritable;
        inheritable.nLength = sizeof inheritable;
        inheritable.lpSecurityDescriptor = nullptr;
        inheritable.bInheritHandle = TRUE;
        channel.handle = CreateFileA(channel.name, GENERIC_WRITE, 0, &inheritable, CREATE_ALWAYS,
                                     FILE_ATTRIBUTE_NORMAL, nullptr);
        if (channel.handle == nullptr || channel.handle == INVALID_HANDLE_VALUE) {
            LastOsError = GetLastError();
            PendingIoError = MapOsError(LastOsError);
        }
    }
    channel.closeOp = FileClose;
    channel.writeOutOp = WriteOut;
    channel.flushOp = nullptr;
    // Decided here, once: a disk file buffers until overflow or close.
    if (PendingIoError == 0 && IsCharDevice(channel.handle)) channel.flushOp = WriteOut;
}

// A character device is left open: a named console is the console of the
// standard handles, which ConsoleOut and the reports still write to.
void FileClose(TextChannel& channel) {
    if (!IsCharDevice(channel.handle)) CloseHandle(channel.handle);
    channel.handle = NoHandle;
}

// Writes whatever PendingIoError holds, and writes even an empty buffer:
// a close always hands the file one WriteFile, and the flush of a
// statement after a failure still tries the handle.
void WriteOut(TextChannel& channel) {
    DWORD written = 0;
    const DWORD count = static_cast<DWORD>(channel.bufferPos);
    if (!WriteFile(channel.handle, channel.buffer, count, &written, nullptr)) {
        LastOsError = GetLastError();
        PendingIoError = MapOsError(LastOsError);
    }
    // Every write-out of a non-empty buffer that fails, refused or short,
    // is "Disk Full" (101), whatever the system said: a refused write counts
    // fewer bytes than the buffer held, so 101 replaces the mapped code. The reports of a full
    // disk, a closed standard output and a broken pipe show that one message on every platform;
    // only a failed write of nothing keeps the system's code.
    if (written != count) PendingIoError = DiskFull;
    channel.bufferPos = 0;
}

void WriteText(TextChannel& channel, const ShortText& text, int32_t width) {
    WriteLongText(channel, text.chars, text.length, width);
}

void WriteLongText(TextChannel& channel, const char* text, uint32_t length, int32_t width) {
    if (PendingIoError != 0) return;
    if (!ReadyForOutput(channel)) return;
    if (width > 0 && static_cast<uint32_t>(width) > length) PutSpaces(channel, width - length);
    PutBytes(channel, text, length);
}

void WriteInteger(TextChannel& channel, int32_t value, int32_t width) {
    const ShortText digits = IntegerToText(value);
    WriteText(channel, digits, width);
}

void EndLine(TextChannel& channel) {
    if (PendingIoError != 0) return;
    if (!ReadyForOutput(channel)) return;
    static const char LineEnd[2] = {'\r', '\n'};
    PutBytes(channel, LineEnd, 2);
    if (channel.flushOp != nullptr) channel.flushOp(channel);
}

// Unlike every other statement end, it runs the flush hook even while an
// error is pending, and looks at no mode: a statement's bytes still reach
// the handle after a failure in its middle.
void EndWrite(TextChannel& channel) {
    if (channel.flushOp != nullptr) channel.flushOp(channel);
}

void CloseChannel(TextChannel& channel) {
    if (PendingIoError != 0) return;
    if (channel.mode != Input && channel.mode != Output && channel.mode != Append) {
        PendingIoError = FileNotOpen;
        return;
    }
    // A failed write-out still releases the handle; its code waits for CheckIo.
    if (channel.mode == Output) channel.writeOutOp(channel);
    if (!IsStandardHandle(channel.handle)) channel.closeOp(channel);
    channel.mode = Closed;
    channel.bufferPos = 0;
    channel.readEnd = 0;
}

__attribute__((noinline)) void CheckIo() {
    if (PendingIoError == 0) return;
    const uint16_t code = PendingIoError;
    PendingIoError = 0;
    const uint32_t afterCall = reinterpret_cast<uint32_t>(__builtin_return_address(0));
    RaiseRunError(code, afterCall, CallerFrame(__builtin_frame_address(0)));
}

uint16_t MapOsError(DWORD code) {
    LastOsError = 0;
    // Windows codes 19 to 31 are the medium errors (write protect, drive not
    // ready and the like); they are reported as 150 to 162, so a report of
    // a write-protected medium reads "Unknown Run-Time error : 150" and one
    // of a drive that is not ready 152. A file that another process holds
    // open is reported as "Access denied", like a read-only one.
    if (code >= 19 && code <= 31) return static_cast<uint16_t>(code + 131);
    if (code == ERROR_SHARING_VIOLATION) return 5;
    return static_cast<uint16_t>(code);
}

bool IsCharDevice(HANDLE handle) { return GetFileType(handle) == FILE_TYPE_CHAR; }
