// Splitting the command line: blanks and control characters separate,
// double and single quotes group and are dropped, a doubled quote stands for
// nothing, and the backslash is an ordinary character.
#include "runtime/argument_list.h"

#include "platform/kernel32.h"
#include "runtime/failure.h"
#include "runtime/memory_manager.h"
#include "runtime/run_error_codes.h"

ArgumentListType ArgumentList;

namespace {

constexpr uint32_t ModulePathBufferSize = 256;

bool IsSeparator(char c) {
    const unsigned char byte = static_cast<unsigned char>(c);
    return byte >= 1 && byte <= 32;
}

// Walks the token that starts at `p` and returns the byte after it; the
// length of its text goes to `*textLength`, and the text itself to `text`
// unless that is null. Measuring and copying are this one walk, so they
// agree on every byte.
const char* WalkToken(const char* p, char* text, uint32_t* textLength) {
    char quote = 0;  // the quote character whose quoting is open, or 0
    uint32_t length = 0;
    for (; *p != 0; ++p) {
        const char c = *p;
        if (quote == 0 && IsSeparator(c)) break;
        if ((c == '"' || c == '\'') && (quote == 0 || quote == c)) {
            if (p[1] == c) {
                ++p;  // a doubled quote: nothing added, the state unchanged
            } else {
                quote = quote == 0 ? c : 0;
            }
            continue;
        }
        if (text != nullptr) text[length] = c;
        ++length;
    }
    *textLength = length;
    return p;
}

// Room for entry `count`, entries 0 to count - 1 written. The room doubles,
// so that building the list stays linear in the number of tokens. Never
// inlined: the report of running out of memory here lists its frame.
__attribute__((noinline)) void MakeRoomFor(int32_t count) {
    if (count < ArgumentList.capacity) return;
    int32_t capacity = ArgumentList.capacity == 0 ? 8 : ArgumentList.capacity;
    while (capacity <= count) capacity *= 2;
    char** grown =
        static_cast<char**>(AllocateMemory(static_cast<uint32_t>(capacity) * sizeof(char*)));
    for (int32_t i = 0; i < count; ++i) grown[i] = ArgumentList.entries[i];
    ReleaseMemory(ArgumentList.entries);
    ArgumentList.entries = grown;
    ArgumentList.capacity = capacity;
}

}  // namespace

void SplitCommandLineText(const char* commandLine, const char* programPath) {
    ArgumentList.entries = nullptr;
    ArgumentList.capacity = 0;
    ArgumentList.tokenCount = 0;
    uint32_t pathLength = 0;
    while (programPath[pathLength] != 0) ++pathLength;
    MakeRoomFor(0);
    char* path = AllocatePermanentBytes(pathLength + 1);
    for (uint32_t i = 0; i <= pathLength; ++i) path[i] = programPath[i];
    ArgumentList.entries[0] = path;

    int32_t count = 0;
    const char* p = commandLine;
    for (;;) {
        while (IsSeparator(*p)) ++p;
        if (*p == 0) break;
        uint32_t length;
        const char* end = WalkToken(p, nullptr, &length);
        // The first token names the program; entry 0 keeps the module path.
        if (count > 0) {
            MakeRoomFor(count);
            char* text = AllocatePermanentBytes(length + 1);
            WalkToken(p, text, &length);
            text[length] = 0;
            ArgumentList.entries[count] = text;
        }
        ++count;
        p = end;
    }
    ArgumentList.tokenCount = count;
    // The end marker stands behind the last entry; entry 0 is there even
    // when the line held no token.
    const int32_t last = count > 1 ? count : 1;
    MakeRoomFor(last);
    ArgumentList.entries[last] = nullptr;
}

__attribute__((noinline)) void SplitCommandLine() {
    char path[ModulePathBufferSize];
    path[ModulePathBufferSize - 1] = 0;
    path[0] = 0;
    // A size one short of the buffer keeps its last byte a terminating zero.
    GetModuleFileNameA(nullptr, path, ModulePathBufferSize - 1);
    const char* commandLine = GetCommandLineA();
    // Windows always has the line. The Linux layer joins it from the
    // process's arguments, and has none when it cannot get the memory for
    // it: that is running out of memory while the list is built, not a line
    // without arguments, which would make a failed run look like a usage run.
    if (commandLine == nullptr) {
        RaiseRunErrorHere(RunErrorCodes::OutOfMemory);
        __builtin_trap();
    }
    SplitCommandLineText(commandLine, path);
}

int32_t ArgumentCount() { return ArgumentList.tokenCount - 1; }

ShortText ArgumentText(int32_t index) {
    if (index < 0 || index >= ArgumentList.tokenCount) return ShortTextOf(nullptr, 0);
    const char* entry = ArgumentList.entries[index];
    int32_t length = 0;
    while (length < ShortTextCapacity && entry[length] != 0) ++length;
    return ShortTextOf(entry, length);
}
