// Buffered text output channels bound to operating-system handles, with
// I/O errors deferred in PendingIoError until the next CheckIo.
#pragma once

#include <cstdint>

#include "platform/kernel32.h"
#include "runtime/short_text.h"

enum ChannelMode : int32_t {
    Closed = 55216,
    Input = 55217,
    Output = 55218,
    InOut = 55219,
    Append = 55220,
};

constexpr int32_t ChannelBufferSize = 256;
#define NoHandle INVALID_HANDLE_VALUE

struct TextChannel;
using ChannelOperation = void (*)(TextChannel& channel);

// Plain data with zero initialisation: the standard channels exist before
// any code runs, with no constructor to call.
struct TextChannel {
    HANDLE handle;
    ChannelMode mode;
    int32_t bufferSize;
    int32_t bufferPos;
    int32_t readEnd;
    char* buffer;
    ChannelOperation openOp;
    ChannelOperation writeOutOp;
    ChannelOperation flushOp;
    ChannelOperation closeOp;
    char name[256];
    char store[ChannelBufferSize];
};

// The pending I/O result code, 0 when none, shared by every channel.
extern uint16_t PendingIoError;
// The Windows code of the last failed CreateFileA or WriteFile, until MapOsError takes it.
extern DWORD LastOsError;

void AssignName(TextChannel& channel, const ShortText& name);
void OpenForWriting(TextChannel& channel);
void WriteText(TextChannel& channel, const ShortText& text, int32_t width);
void WriteLongText(TextChannel& channel, const char* text, uint32_t length, int32_t width);
void WriteInteger(TextChannel& channel, int32_t value, int32_t width);
void EndLine(TextChannel& channel);
void EndWrite(TextChannel& channel);
void CloseChannel(TextChannel& channel);

// Raises the pending code, if any, as a run-time error located just after
// this call in the caller; returns only when nothing is pending.
void CheckIo();

// The channel operations installed by AssignName and the opens.
void FileOpen(TextChannel& channel);
void FileClose(TextChannel& channel);
void WriteOut(TextChannel& channel);

uint16_t MapOsError(DWORD code);
bool IsCharDevice(HANDLE handle);
