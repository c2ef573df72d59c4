// Text channels through a recording back-end, and through real files.
#include "runtime/text_channel.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "own_terminal.h"
#include "runtime/standard_channels.h"
#include "runtime/standard_handles.h"
#include "short_text_bytes.h"
#include "test_hooks.h"

namespace {

// Exercises text channels in two ways. The Channel fixture puts recording functions in place of
// the channel's operations, so a test sees which write-outs, opens and closes ran and with what
// bytes; FileChannel opens real files under a temporary drive folder and reads them back from
// outside the channel. PendingIoError is shared by all channels, and while it is set writes, opens
// and closes do nothing, so cases clear it before each step they check.
std::vector<std::string> Writes;  // every write-out the fake back-end received

void RecordWriteOut(TextChannel& channel) {
    // The bytes are copied before the position goes back to 0. A write-out has to empty the
    // buffer, or the byte that caused it would have no room.
    Writes.emplace_back(channel.buffer, channel.bufferPos);
    channel.bufferPos = 0;
}

class Channel : public ::testing::Test {
  protected:
    TextChannel channel;
    void SetUp() override {
        // Both this list and the pending error outlive a test. An error left by one test would
        // silence the writes of the next.
        Writes.clear();
        PendingIoError = 0;
        AssignName(channel, MakeShortText("fake"));
        channel.mode = Output;
        channel.writeOutOp = RecordWriteOut;
    }
    void WithFlushHook() { channel.flushOp = RecordWriteOut; }
};

TEST_F(Channel, WidthPutsSpacesInFront) {
    WriteText(channel, Text(""), 0);
    EXPECT_EQ(channel.bufferPos, 0);
    WriteText(channel, Text(""), 3);
    WriteText(channel, Text("ab"), 5);
    WriteInteger(channel, -42, 6);
    WriteText(channel, Text("long"), 2);
    EXPECT_EQ(std::string(channel.buffer, channel.bufferPos), "      ab   -42long");

    // One space short or over, and long runs of spaces.
    const struct {
        const char* text;
        int32_t width;
        uint32_t spaces;
    } rows[] = {
        {"ab", 3, 1}, {"", 1, 1}, {"abc", 3, 0}, {"x", 17, 16}, {"x", 18, 17}, {"", 40, 40},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(::testing::Message() << '"' << row.text << "\" width " << row.width);
        channel.bufferPos = 0;
        WriteText(channel, Text(row.text), row.width);
        EXPECT_EQ(std::string(channel.buffer, channel.bufferPos),
                  std::string(row.spaces, ' ') + row.text);
    }
}

TEST_F(Channel, AFullBufferWritesOutOnlyWhenOneMoreByteArrives) {
    // The buffer holds 256 bytes. Filling it exactly sends nothing; the write-out waits for byte
    // 257, which then sits alone in the emptied buffer.
    WriteLongText(channel, std::string(256, 'a').data(), 256, 0);
    EXPECT_TRUE(Writes.empty());
    WriteText(channel, Text("b"), 0);
    ASSERT_EQ(Writes.size(), 1u);
    EXPECT_EQ(Writes[0], std::string(256, 'a'));
    EXPECT_EQ(channel.bufferPos, 1);

    Writes.clear();
    channel.bufferPos = 0;
    // 700 bytes are two full buffers of 256 and a rest of 188, which stays behind.
    WriteLongText(channel, std::string(700, 'c').data(), 700, 0);
    EXPECT_EQ(Writes.size(), 2u);
    EXPECT_EQ(channel.bufferPos, 700 - 512);
}

TEST_F(Channel, LineEndsAndStatementEndsRunTheFlushHook) {
    WriteText(channel, Text("x"), 0);
    EndLine(channel);
    // Ending a line adds CR and LF to the buffer, while ending a write adds nothing. Without a
    // flush hook both leave the bytes where they are.
    EndWrite(channel);
    EXPECT_TRUE(Writes.empty()) << "no hook: nothing leaves before the buffer is full";
    EXPECT_EQ(std::string(channel.buffer, channel.bufferPos), "x\r\n");
    WithFlushHook();
    EndLine(channel);
    ASSERT_EQ(Writes.size(), 1u);
    EXPECT_EQ(Writes[0], "x\r\n\r\n");
    EndWrite(channel);
    // The hook runs at the end of a statement even when the buffer is empty, which is why the
    // second record is an empty string.
    EXPECT_EQ(Writes.size(), 2u);
    EXPECT_EQ(Writes[1], "");
}

TEST_F(Channel, APendingErrorStopsEverythingButEndWrite) {
    WithFlushHook();
    WriteText(channel, Text("kept"), 0);
    // Any non-zero value blocks the channel; 7 is none of the codes these calls set themselves, so
    // finding it again at the end shows that nobody replaced or cleared it.
    PendingIoError = 7;
    WriteText(channel, Text("lost"), 0);
    WriteInteger(channel, 5, 0);
    EndLine(channel);
    OpenForWriting(channel);
    CloseChannel(channel);
    EXPECT_EQ(channel.mode, Output);
    EXPECT_EQ(std::string(channel.buffer, channel.bufferPos), "kept");
    EXPECT_TRUE(Writes.empty());
    // The one call that still works: it sends the bytes buffered before the error and leaves the
    // error pending.
    EndWrite(channel);
    ASSERT_EQ(Writes.size(), 1u);
    EXPECT_EQ(Writes[0], "kept");
    EXPECT_EQ(PendingIoError, 7);
}

TEST_F(Channel, ModeErrors) {
    struct Case {
        ChannelMode mode;
        // Code 103 is for a channel that is not open and 105 for one open for input only. Closing
        // an input channel is no error, hence its 0.
        uint16_t write;
        uint16_t close;
    } cases[] = {
        {Closed, 103, 103},
        {Input, 105, 0},
        {InOut, 103, 103},
        {static_cast<ChannelMode>(0), 103, 103},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.mode));
        // Set anew for each case, since the close at the end of a round changes the mode of an
        // input channel.
        channel.mode = c.mode;
        PendingIoError = 0;
        WriteText(channel, Text("a"), 0);
        EXPECT_EQ(PendingIoError, c.write);
        // Without this reset the error from WriteText would still be pending, EndLine would do
        // nothing, and its own code would go unchecked.
        PendingIoError = 0;
        EndLine(channel);
        EXPECT_EQ(PendingIoError, c.write);
        PendingIoError = 0;
        // The input case does reach the close operation, so it needs one that can be called.
        channel.closeOp = [](TextChannel&) {};
        CloseChannel(channel);
        EXPECT_EQ(PendingIoError, c.close);
    }
    // Zero-filled and without AssignName, so its mode is none of the known ones and the open
    // reports 102, file not assigned.
    TextChannel neverNamed{};
    PendingIoError = 0;
    OpenForWriting(neverNamed);
    EXPECT_EQ(PendingIoError, 102);
}

// What an open does to a channel in each mode, as the steps it runs.
std::string Steps;
void RecordOpen(TextChannel&) { Steps += "open "; }
void RecordClose(TextChannel&) { Steps += "close "; }
void RecordWrite(TextChannel& channel) {
    // Notes the bytes still buffered, so the steps show both that a write-out came before the
    // close and what it carried.
    Steps += "write(" + std::string(channel.buffer, channel.bufferPos) + ") ";
    channel.bufferPos = 0;
}

TEST_F(Channel, OpeningForWritingClosesAnOpenChannelFirst) {
    struct Case {
        ChannelMode mode;
        bool standardHandle;
        // An open output channel is first written out, then closed, then opened; a standard handle
        // skips the close. An InOut channel is opened without a close and ends Closed with 103.
        // Append and an unknown mode run no step and get 102.
        const char* steps;
        uint16_t pending;
        ChannelMode modeAfter;
    } cases[] = {
        {Closed, false, "open ", 0, Output},
        {Input, false, "close open ", 0, Output},
        {Input, true, "open ", 0, Output},
        {Output, false, "write(left) close open ", 0, Output},
        {Output, true, "write(left) open ", 0, Output},
        {InOut, false, "open ", 103, Closed},
        {Append, false, "", 102, Append},
        {static_cast<ChannelMode>(0), false, "", 102, static_cast<ChannelMode>(0)},
    };
    // Made-up handle values will do, because the recording operations do not use them. What counts
    // is whether the channel's handle equals StandardOutput.
    StandardOutput = reinterpret_cast<HANDLE>(0x5D);
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.mode << (c.standardHandle ? " standard" : ""));
        Steps.clear();
        PendingIoError = 0;
        channel.mode = c.mode;
        channel.handle = c.standardHandle ? StandardOutput : reinterpret_cast<HANDLE>(0x77);
        channel.openOp = RecordOpen;
        channel.closeOp = RecordClose;
        channel.writeOutOp = RecordWrite;
        channel.bufferPos = 0;
        // Leftover bytes show what happens to the old buffer: an output channel writes them out,
        // an input channel drops them.
        for (char ch : std::string("left")) channel.buffer[channel.bufferPos++] = ch;
        channel.readEnd = 3;
        OpenForWriting(channel);
        EXPECT_EQ(Steps, c.steps);
        EXPECT_EQ(PendingIoError, c.pending);
        EXPECT_EQ(channel.mode, c.modeAfter);
        // A successful open must start with an empty buffer. After a refused one the positions are
        // not checked.
        if (c.pending == 0) {
            EXPECT_EQ(channel.bufferPos, 0);
            EXPECT_EQ(channel.readEnd, 0);
        }
    }
}

TEST_F(Channel, ClosingAnInputChannelWritesNothing) {
    channel.mode = Input;
    channel.handle = reinterpret_cast<HANDLE>(0x77);
    channel.closeOp = RecordClose;
    channel.writeOutOp = RecordWrite;
    Steps.clear();
    // Bytes 2 to 4 are still unread here. A close must discard them and not take the 2 for a count
    // of bytes to write.
    channel.bufferPos = 2;
    channel.readEnd = 5;
    CloseChannel(channel);
    EXPECT_EQ(Steps, "close ");
    EXPECT_EQ(PendingIoError, 0);
    EXPECT_EQ(channel.mode, Closed);
    EXPECT_EQ(channel.bufferPos, 0);
    EXPECT_EQ(channel.readEnd, 0);
}

TEST_F(Channel, AFileChannelWithAnEmptyNameWritesToStandardOutput) {
    int ends[2];
    ASSERT_EQ(pipe(ends), 0);
    // Taken from the system again, because another test may have left a made-up value in
    // StandardOutput.
    StandardOutput = reinterpret_cast<HANDLE>(GetStdHandle(STD_OUTPUT_HANDLE));
    const int savedOutput = dup(1);
    // Until descriptor 1 is put back, anything printed to standard output lands in the pipe and
    // would change the count read below.
    dup2(ends[1], 1);
    AssignName(channel, MakeShortText(""));
    OpenForWriting(channel);
    EXPECT_EQ(PendingIoError, 0);
    EXPECT_EQ(channel.mode, Output);
    EXPECT_EQ(channel.handle, StandardOutput);
    EXPECT_EQ(channel.writeOutOp, WriteOut);
    EXPECT_EQ(channel.flushOp, nullptr) << "a pipe is no character device";
    WriteText(channel, Text("to standard output"), 0);
    // Replaces the operation set by the open, so that an unwanted close of the standard handle
    // would show up in Steps.
    channel.closeOp = RecordClose;
    Steps.clear();
    CloseChannel(channel);
    dup2(savedOutput, 1);
    close(savedOutput);
    // With descriptor 1 restored, this was the last write end. An empty pipe now reads as 0 bytes
    // and fails the test, where otherwise the read would wait for ever.
    close(ends[1]);
    EXPECT_EQ(Steps, "") << "the standard handle stays open";
    EXPECT_EQ(channel.mode, Closed);
    char got[64] = {};
    // "to standard output" has 18 characters. The zero-filled array supplies the terminator for
    // the comparison that follows.
    EXPECT_EQ(read(ends[0], got, sizeof got), 18);
    close(ends[0]);
    EXPECT_STREQ(got, "to standard output");
}

TEST(MapOsError, SharingAndMediumCodes) {
    struct Case {
        DWORD windows;
        uint16_t pending;
    } cases[] = {{3, 3},   {5, 5},   {19, 150},  {21, 152}, {31, 162},        {32, 5},
                 {18, 18}, {33, 33}, {112, 112}, {87, 87},  {0x12345, 0x2345}};
    for (const Case& c : cases) {
        LastOsError = c.windows;
        EXPECT_EQ(MapOsError(c.windows), c.pending) << c.windows;
        EXPECT_EQ(LastOsError, 0u);
    }
}

// Real files, through the POSIX layer's drive mapping.
class FileChannel : public ::testing::Test {
  protected:
    std::string prefix;
    std::string savedPrefix;
    bool hadPrefix = false;
    void SetUp() override {
        // An array and not a pointer to the literal, because mkdtemp writes the chosen name into
        // it.
        char pattern[] = "/tmp/mkkonv-channel-XXXXXX";
        prefix = mkdtemp(pattern);
        const char* was = std::getenv("WINEPREFIX");
        hadPrefix = was != nullptr;
        // Copied before setenv, which may invalidate the pointer from getenv. The separate flag
        // tells an unset variable from an empty one, so TearDown can restore either.
        if (hadPrefix) savedPrefix = was;
        setenv("WINEPREFIX", prefix.c_str(), 1);
        mkdir((prefix + "/drive_c").c_str(), 0755);
        mkdir((prefix + "/drive_c/dokwan").c_str(), 0755);
        PendingIoError = 0;
    }
    void TearDown() override {
        std::system(("rm -rf " + prefix).c_str());
        if (hadPrefix)
            setenv("WINEPREFIX", savedPrefix.c_str(), 1);
        else
            unsetenv("WINEPREFIX");
    }
    // Reads on the host side, past the channel and its buffer, so a test sees just what has
    // reached the file. A missing file reads as empty too.
    std::string Read(const std::string& path) {
        std::ifstream in(prefix + "/drive_c/" + path, std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    void Write(const std::string& path, const std::string& bytes) {
        // The stream is a temporary that closes at the end of the statement, so the bytes are in
        // the file before the channel opens it.
        std::ofstream(prefix + "/drive_c/" + path, std::ios::binary) << bytes;
    }
};

// Only the empty name stands for standard output: a name of one character
// is a file, here in the working folder.
TEST_F(FileChannel, AOneCharacterNameIsAFile) {
    // The working folder belongs to the whole process, so it is put back before the checks and
    // before TearDown removes the temporary folder.
    const std::string folder = std::filesystem::current_path().string();
    std::filesystem::current_path(prefix);
    TextChannel file;
    AssignName(file, MakeShortText("x"));
    OpenForWriting(file);
    // Kept now, because closing sets the channel's handle to NoHandle.
    const HANDLE handle = file.handle;
    WriteText(file, MakeShortText("in x"), 0);
    CloseChannel(file);
    std::filesystem::current_path(folder);
    EXPECT_EQ(PendingIoError, 0);
    EXPECT_NE(handle, StandardOutput);
    std::ifstream in(prefix + "/x", std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    EXPECT_EQ(s.str(), "in x");
}

TEST_F(FileChannel, OpenTruncatesAtOnceAndCloseWritesTheBuffer) {
    Write("dokwan/out.txt", std::string(1000, 'o'));
    TextChannel file;
    AssignName(file, MakeShortText("c:/dokwan/out.txt"));
    OpenForWriting(file);
    ASSERT_EQ(PendingIoError, 0);
    EXPECT_EQ(std::string(file.name), "c:\\dokwan\\out.txt");
    EXPECT_EQ(file.flushOp, nullptr);
    // The 1000 old bytes are gone as soon as the file is open, before anything is written.
    EXPECT_EQ(Read("dokwan/out.txt"), "");
    // One byte more than the buffer: 256 go to the file and the last one waits. EndWrite does not
    // send it, as a disk file has no flush hook; the close does.
    WriteLongText(file, std::string(257, 'n').data(), 257, 0);
    EndWrite(file);
    EXPECT_EQ(Read("dokwan/out.txt"), std::string(256, 'n'));
    CloseChannel(file);
    EXPECT_EQ(PendingIoError, 0);
    EXPECT_EQ(file.mode, Closed);
    EXPECT_EQ(file.handle, NoHandle);
    EXPECT_EQ(Read("dokwan/out.txt"), std::string(257, 'n'));
    CloseChannel(file);
    EXPECT_EQ(PendingIoError, 103);
}

// The name stays in the channel, whole, at its longest: a second open
// truncates the same file again.
TEST_F(FileChannel, ASecondOpenOpensTheSameFileByItsWholeName) {
    // The prefix "c:/dokwan/" has 10 characters, so 245 more make 255, the most a short text can
    // hold.
    const std::string leaf(245, 'l');
    const std::string name = "c:/dokwan/" + leaf;
    ASSERT_EQ(name.size(), 255u);
    TextChannel file;
    AssignName(file, ShortTextOf(name.data(), 255));
    OpenForWriting(file);
    WriteText(file, MakeShortText("first"), 0);
    CloseChannel(file);
    OpenForWriting(file);
    WriteText(file, MakeShortText("again"), 0);
    CloseChannel(file);
    EXPECT_EQ(PendingIoError, 0);
    // "again" alone shows both points: the same file was found, and its "first" was cut away.
    EXPECT_EQ(Read("dokwan/" + leaf), "again");
}

// The open asks for a new, empty file for writing alone, held by no one
// else, its handle inherited by child processes.
TEST_F(FileChannel, OpenAsksForTheFileWithFixedArguments) {
    TextChannel file;
    AssignName(file, MakeShortText("c:/dokwan/out.txt"));
    OpenForWriting(file);
    ASSERT_EQ(PendingIoError, 0);
    CloseChannel(file);
    const RecordedCreateFile& call = PlatformLatestCreateFile();
    EXPECT_STREQ(call.fileName, "c:\\dokwan\\out.txt");
    EXPECT_EQ(call.desiredAccess, static_cast<DWORD>(GENERIC_WRITE));
    EXPECT_EQ(call.shareMode, 0u);
    ASSERT_TRUE(call.withSecurityAttributes);
    // The size of the structure with 32-bit pointers, three fields of 4 bytes. It is a fixed
    // number, not the size in a 64-bit build.
    EXPECT_EQ(call.securityAttributes.nLength, 12u);
    EXPECT_EQ(call.securityAttributes.lpSecurityDescriptor, nullptr);
    EXPECT_EQ(call.securityAttributes.bInheritHandle, TRUE);
    EXPECT_EQ(call.creationDisposition, static_cast<DWORD>(CREATE_ALWAYS));
    EXPECT_EQ(call.flagsAndAttributes, static_cast<DWORD>(FILE_ATTRIBUTE_NORMAL));
    EXPECT_EQ(call.templateFile, nullptr);
}

TEST_F(FileChannel, FailedOpensLeaveTheChannelClosed) {
    // A folder that bears the file's name makes the open fail with 5, access denied; a missing
    // parent folder gives 3.
    mkdir((prefix + "/drive_c/dokwan/folder.bat").c_str(), 0755);
    struct Case {
        ShortText name;
        uint16_t pending;
    } cases[] = {
        {MakeShortText("c:\\missing\\konv.bat"), 3},
        {MakeShortText("c:\\dokwan\\folder.bat"), 5},
    };
    for (const Case& c : cases) {
        TextChannel file;
        AssignName(file, c.name);
        PendingIoError = 0;
        OpenForWriting(file);
        EXPECT_EQ(PendingIoError, c.pending);
        EXPECT_EQ(file.mode, Closed);
        EXPECT_EQ(file.handle, NoHandle);
    }
}

// A terminal of the test's own, which no other process writes to or locks.
TEST_F(FileChannel, ACharacterDeviceGetsAFlushHook) {
    const int master = OpenOwnTerminal();
    ASSERT_GE(master, 0);
    TextChannel device;
    const char* name = ptsname(master);
    AssignName(device, ShortTextOf(name, static_cast<int>(std::strlen(name))));
    OpenForWriting(device);
    ASSERT_EQ(PendingIoError, 0);
    EXPECT_EQ(device.flushOp, WriteOut);
    // Closed after the checks, since the terminal's name is good for as long as its master side is
    // open.
    close(master);
}

TEST_F(FileChannel, AFailedWriteOutIsDiskFullAndDropsTheBytes) {
    TextChannel device;
    AssignName(device, MakeShortText("/dev/full"));
    // A device is not locked by its open, so other processes that use it
    // at the same time make no difference.
    PendingIoError = 0;
    OpenForWriting(device);
    ASSERT_EQ(PendingIoError, 0);
    WriteText(device, Text("abc"), 0);
    // The three bytes are still buffered before this call. The flush hook of the device sends them
    // at the line end, and /dev/full refuses every write for lack of space.
    EndLine(device);
    EXPECT_EQ(PendingIoError, 101);
    // The refused bytes are dropped and not kept for another try, yet the channel stays open for
    // output.
    EXPECT_EQ(device.bufferPos, 0);
    EXPECT_EQ(device.mode, Output);
}

// A refused write-out of bytes is Disk Full whatever the system's code; a
// refused write-out of nothing keeps the mapped code.
TEST_F(FileChannel, ARefusedWriteOutOfBytesIsDiskFullWhateverTheCode) {
    struct Case {
        DWORD windows;
        bool withBytes;
        uint16_t pending;
    } cases[] = {
        {ERROR_ACCESS_DENIED, true, 101},  {ERROR_WRITE_PROTECT, true, 101},
        {ERROR_DISK_FULL, true, 101},      {ERROR_ACCESS_DENIED, false, 5},
        {ERROR_WRITE_PROTECT, false, 150}, {ERROR_DISK_FULL, false, 112},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.windows) + (c.withBytes ? " with bytes" : " with none"));
        TextChannel file;
        AssignName(file, MakeShortText("c:\\dokwan\\out.txt"));
        PendingIoError = 0;
        OpenForWriting(file);
        ASSERT_EQ(PendingIoError, 0);
        if (c.withBytes) WriteText(file, Text("abc"), 0);
        PlatformFailFileWrites(c.windows, 0);
        CloseChannel(file);
        PlatformFailFileWrites(0, 0);
        EXPECT_EQ(PendingIoError, c.pending);
        EXPECT_EQ(file.mode, Closed);
        EXPECT_EQ(Read("dokwan/out.txt"), "");
    }
    PendingIoError = 0;
}

}  // namespace
