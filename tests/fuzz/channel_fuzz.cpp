// Fuzz target of the channel buffering: the input is a program of writes
// (texts, long texts, integers, with widths), line ends, statement ends,
// refused write-outs, CheckIo and a close, run both on a real TextChannel
// and on the model below. Every write-out must hand over the same bytes in
// the same order, and PendingIoError and the buffer must agree after each
// step. The model fills its 256-byte buffer one byte at a time and writes
// out only when a byte arrives at a full buffer.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "runtime/text_channel.h"

namespace {

constexpr uint16_t DiskFull = 101;
constexpr uint16_t FileNotOpen = 103;

struct Program {
    const uint8_t* data;
    size_t size;
    size_t at = 0;
    bool Empty() const { return at >= size; }
    uint8_t Byte() { return at < size ? data[at++] : 0; }
    uint32_t Bytes(int count) {
        uint32_t value = 0;
        for (int i = 0; i < count; ++i) value = value << 8 | Byte();
        return value;
    }
    std::string Text(size_t length) {
        const size_t available = size - (at < size ? at : size);
        if (length > available) length = available;
        std::string text(reinterpret_cast<const char*>(data + at), length);
        at += length;
        return text;
    }
};

// What the channel's write-out operation saw, and the refusals it was told
// to make: refuseAt counts write-outs from 1, 0 for none.
struct WriteOutLog {
    std::vector<std::string> handed;
    long refuseAt = 0;
    uint16_t refusalCode = 0;
    int closes = 0;
};
WriteOutLog channelLog;

void RecordingWriteOut(TextChannel& channel) {
    channelLog.handed.emplace_back(channel.buffer, static_cast<size_t>(channel.bufferPos));
    if (static_cast<long>(channelLog.handed.size()) == channelLog.refuseAt)
        PendingIoError = channelLog.refusalCode;
    channel.bufferPos = 0;
}

void RecordingClose(TextChannel& channel) {
    ++channelLog.closes;
    channel.handle = NoHandle;
}

struct Model {
    std::string buffer;
    uint16_t pending = 0;
    bool open = true;
    bool flushHook;
    WriteOutLog log;

    void WriteOut() {
        log.handed.push_back(buffer);
        if (static_cast<long>(log.handed.size()) == log.refuseAt) pending = log.refusalCode;
        buffer.clear();
    }
    void Put(const std::string& bytes) {
        for (char c : bytes) {
            if (buffer.size() == ChannelBufferSize) WriteOut();
            buffer += c;
        }
    }
    bool Ready() {
        if (pending != 0) return false;
        if (!open) pending = FileNotOpen;
        return open;
    }
    void Write(const std::string& text, int32_t width) {
        if (!Ready()) return;
        if (width > 0 && static_cast<size_t>(width) > text.size())
            Put(std::string(width - text.size(), ' '));
        Put(text);
    }
    void EndLine() {
        if (!Ready()) return;
        Put("\r\n");
        if (flushHook) WriteOut();
    }
    void EndWrite() {
        if (flushHook) WriteOut();
    }
    void Close() {
        if (pending != 0) return;
        if (!open) {
            pending = FileNotOpen;
            return;
        }
        WriteOut();
        ++log.closes;
        open = false;
        buffer.clear();
    }
};

void Check(bool holds) {
    if (!holds) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Program in{data, size};
    TextChannel channel;
    AssignName(channel, ShortTextOf("c:\\dokwan\\konv.bat", 18));
    // Opened by hand: a handle that is no standard handle, and recorders in
    // place of WriteFile and CloseHandle.
    const uint8_t setup = in.Byte();
    Model model;
    model.flushHook = setup & 1;
    channel.handle = reinterpret_cast<HANDLE>(0x1000);
    channel.mode = Output;
    channel.writeOutOp = RecordingWriteOut;
    channel.flushOp = model.flushHook ? RecordingWriteOut : nullptr;
    channel.closeOp = RecordingClose;
    channelLog = WriteOutLog{};
    PendingIoError = 0;

    size_t compared = 0;
    while (!in.Empty()) {
        const uint8_t op = in.Byte();
        switch (op % 9) {
        case 0: {  // a short text with a small width
            const std::string text = in.Text(in.Byte());
            const int32_t width = static_cast<int8_t>(in.Byte());
            WriteText(channel, ShortTextOf(text.data(), static_cast<int32_t>(text.size())), width);
            model.Write(text, width);
            break;
        }
        case 1: {  // a long text, width up to 2047 either way
            const std::string text = in.Text(in.Bytes(2) % 1200);
            const int32_t width = static_cast<int16_t>(in.Bytes(2)) % 2048;
            WriteLongText(channel, text.data(), static_cast<uint32_t>(text.size()), width);
            model.Write(text, width);
            break;
        }
        case 2: {  // an integer; the width may be anything
            const int32_t value = static_cast<int32_t>(in.Bytes(4));
            const int32_t width = static_cast<int8_t>(in.Byte()) * ((op & 0x80) ? 3 : 1);
            WriteInteger(channel, value, width);
            model.Write(std::to_string(static_cast<long long>(value)), width);
            break;
        }
        case 3:
            EndLine(channel);
            model.EndLine();
            break;
        case 4:
            EndWrite(channel);
            model.EndWrite();
            break;
        case 5: {  // a later write-out is refused, as a full disk or a closed pipe does
            const long at = static_cast<long>(model.log.handed.size()) + 1 + in.Byte() % 4;
            const uint16_t code = (in.Byte() & 1) ? DiskFull : 5;
            model.log.refuseAt = channelLog.refuseAt = at;
            model.log.refusalCode = channelLog.refusalCode = code;
            break;
        }
        case 6:  // CheckIo, without its raise: the caller takes the code
            Check(PendingIoError == model.pending);
            PendingIoError = 0;
            model.pending = 0;
            break;
        case 7:
            CloseChannel(channel);
            model.Close();
            break;
        default: {  // a text that fills the buffer to the byte, or one past it
            const size_t free = ChannelBufferSize - static_cast<size_t>(channel.bufferPos);
            const std::string text(free + (op & 0x10 ? 1 : 0), static_cast<char>('a' + op % 26));
            WriteLongText(channel, text.data(), static_cast<uint32_t>(text.size()), 0);
            model.Write(text, 0);
            break;
        }
        }
        Check(PendingIoError == model.pending);
        // Write-outs compared as they arrive, each once.
        Check(channelLog.handed.size() == model.log.handed.size());
        for (; compared < model.log.handed.size(); ++compared)
            Check(channelLog.handed[compared] == model.log.handed[compared]);
        Check(channelLog.closes == model.log.closes);
        Check(channel.bufferPos == static_cast<int32_t>(model.buffer.size()));
        Check(std::memcmp(channel.buffer, model.buffer.data(), model.buffer.size()) == 0);
        Check((channel.mode == Output) == model.open);
    }
    PendingIoError = 0;
    return 0;
}
