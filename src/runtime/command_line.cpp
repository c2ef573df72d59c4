// Splitting the command line: blanks and control characters separate,
// double and single quotes group and are dropped, a doubled quote stands for
// nothing, and the backslash is an ordinary character.
#include "runtime/command_line.h"

#include "platform/kernel32.h"
#include "runtime/memory_manager.h"

ArgumentListType ArgumentList;

namespace {

constexpr uint32_t ModulePathBufferSize = 256;

enum class QuoteState { None, Double, Single };

bool IsSeparator(unsigned char c) { return c >= 1 && c <= 32; }

// Walks one token from `p`; copies its text to `out` when given. Both walks
// of a token run this same code, so they end at the same byte. Returns the
// byte after the token and the length of its text.
const char* WalkToken(const char* p, char* out, uint32_t& length) {
    QuoteState state = QuoteState::None;
    length = 0;
    for (;;) {
        const unsigned char c = static_cast<unsigned char>(*p);
        if (c == 0) break;
        if (IsSeparator(c) && state == QuoteState::None) break;
        const bool isDouble = c == '"';
        const bool isSingle = c == '\'';
        if ((isDouble && state != QuoteState::Single) || (isSingle && state != QuoteState::Double)) {
            if (p[1] == *p) {
                p += 2;  // a doubled quote: nothing added, the state unchanged
                continue;
            }
            const QuoteState opened = isDouble ? QuoteState::Double : QuoteState::Single;
            state = state == QuoteState::None ? opened : QuoteState::None;
            ++p;
            continue;
        }
        if (out != nullptr) out[length] = static_cast<char>(c);
        ++length;
        ++p;
    }
    return p;
}

char* CopyOf(const char* bytes, uint32_t length) {
    char* block = AllocatePermanentBytes(length + 1);
    for (uint32_t i = 0; i < length; ++i) block[i] = bytes[i];
    block[length] = 0;
    return block;
}

// Room for entry `index`: the list doubles, so building it stays linear in
// the number of tokens.
void MakeRoomFor(int32_t index) {
    if (index < ArgumentList.capacity) return;
    int32_t capacity = ArgumentList.capacity < 8 ? 8 : ArgumentList.capacity;
    while (capacity <= index) capacity *= 2;
    char** grown = static_cast<char**>(AllocateMemory(static_cast<uint32_t>(capacity) * sizeof(char*)));
    for (int32_t i = 0; i < ArgumentList.capacity; ++i) grown[i] = ArgumentList.entries[i];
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
    ArgumentList.entries[0] = CopyOf(programPath, pathLength);

    const char* p = commandLine;
    while (*p != 0) {
        while (IsSeparator(static_cast<unsigned char>(*p))) ++p;
        if (*p == 0) break;
        uint32_t length;
        const char* end = WalkToken(p, nullptr, length);
        // The first token names the program; entry 0 keeps the module path.
        if (ArgumentList.tokenCount > 0) {
            MakeRoomFor(ArgumentList.tokenCount);
            char* entry = AllocatePermanentBytes(length + 1);
            WalkToken(p, entry, length);
            entry[length] = 0;
            ArgumentList.entries[ArgumentList.tokenCount] = entry;
        }
        ++ArgumentList.tokenCount;
        p = end;
    }
    // The end marker stands behind the last entry; entry 0 is there even
    // when the line held no token.
    const int32_t end = ArgumentList.tokenCount > 1 ? ArgumentList.tokenCount : 1;
    MakeRoomFor(end);
    ArgumentList.entries[end] = nullptr;
}

void SplitCommandLine() {
    char path[ModulePathBufferSize];
    path[ModulePathBufferSize - 1] = 0;
    path[0] = 0;
    // A size one short of the buffer keeps its last byte a terminating zero.
    GetModuleFileNameA(nullptr, path, ModulePathBufferSize - 1);
    SplitCommandLineText(GetCommandLineA(), path);
}

int32_t ArgumentCount() { return ArgumentList.tokenCount - 1; }

ShortText ArgumentText(int32_t index) {
    if (index < 0 || index >= ArgumentList.tokenCount) return ShortTextOf(nullptr, 0);
    const char* entry = ArgumentList.entries[index];
    int32_t length = 0;
    while (length < ShortTextCapacity && entry[length] != 0) ++length;
    return ShortTextOf(entry, length);
}
