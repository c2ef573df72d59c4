// Splitting the command line: blanks and control characters separate,
// double and single quotes group and are dropped, a doubled quote stands for
// nothing, and the backslash is an ordinary character.
#include "runtime/command_line.h"

#include "platform/kernel32.h"
#include "runtime/memory_manager.h"

ArgumentListType ArgumentList;

namespace {

constexpr uint32_t ModulePathBufferSize = 256;

enum QuoteState : uint8_t { NoQuote, InDouble, InSingle, QuoteStates };

// What a byte does to a token in each quote state.
enum ByteRole : uint8_t {
    TextByte,       // part of the text
    LineEnd,        // byte 0
    TokenEnd,       // a separator outside quotes
    DoubleQuote,    // a double quote that quotes in this state
    SingleQuote,    // a single quote that quotes in this state
};

struct RoleTable {
    uint8_t role[QuoteStates][256];
};

constexpr RoleTable MakeRoleTable() {
    RoleTable table{};
    for (int c = 0; c < 256; ++c) {
        const bool separator = c >= 1 && c <= 32;
        table.role[NoQuote][c] = c == 0 ? LineEnd : separator ? TokenEnd
                               : c == '"' ? DoubleQuote : c == '\'' ? SingleQuote : TextByte;
        table.role[InDouble][c] = c == 0 ? LineEnd : c == '"' ? DoubleQuote : TextByte;
        table.role[InSingle][c] = c == 0 ? LineEnd : c == '\'' ? SingleQuote : TextByte;
    }
    return table;
}

constexpr RoleTable Roles = MakeRoleTable();

bool IsSeparator(unsigned char c) { return Roles.role[NoQuote][c] == TokenEnd; }

// Keeps the compiler from carrying a byte it loaded in a loop past the
// loop's end, which costs a register and a move for every byte: what the
// loop stopped at is read once more instead.
__attribute__((always_inline)) inline void Forget(const unsigned char*& at) { asm("" : "+r"(at)); }

// The first byte from `at` on that is no text byte under `role`. Unrolled:
// a byte is read only once the one before it was text, so never past the
// line's terminating zero.
__attribute__((always_inline)) inline const unsigned char* SkipText(const unsigned char* at, const uint8_t* role) {
    for (;; at += 4) {
        if (role[at[0]] != TextByte) break;
        if (role[at[1]] != TextByte) { at += 1; break; }
        if (role[at[2]] != TextByte) { at += 2; break; }
        if (role[at[3]] != TextByte) { at += 3; break; }
    }
    Forget(at);
    return at;
}

// The same stretch, copied to `to` on the way; returns the end of the copy
// and leaves `*at` on the byte that ended the stretch.
__attribute__((always_inline)) inline char* CopyText(const unsigned char** at, char* to, const uint8_t* role) {
    const unsigned char* from = *at;
    for (;; from += 4, to += 4) {
        unsigned char c = from[0];
        if (role[c] != TextByte) break;
        to[0] = static_cast<char>(c);
        c = from[1];
        if (role[c] != TextByte) {
            from += 1, to += 1;
            break;
        }
        to[1] = static_cast<char>(c);
        c = from[2];
        if (role[c] != TextByte) {
            from += 2, to += 2;
            break;
        }
        to[2] = static_cast<char>(c);
        c = from[3];
        if (role[c] != TextByte) {
            from += 3, to += 3;
            break;
        }
        to[3] = static_cast<char>(c);
    }
    Forget(from);
    *at = from;
    return to;
}

// Walks one token from `p`; the copying walk writes its text to `out`.
// Both walks of a token are this same code, so they end at the same byte.
// The length and the write position are locals: a store through a char
// pointer may change anything in memory, and the compiler would load a
// counter held there again after every byte. Returns the byte after the
// token; `*textLength` gets the length of its text.
template <bool Copies>
__attribute__((always_inline)) inline const char* WalkToken(const char* p, char* out, uint32_t* textLength) {
    const unsigned char* at = reinterpret_cast<const unsigned char*>(p);
    char* to = out;
    uint32_t length = 0;
    const uint8_t* role = Roles.role[NoQuote];
    for (;;) {
        if (Copies) {
            to = CopyText(&at, to, role);
        } else {
            const unsigned char* run = at;
            at = SkipText(at, role);
            length += static_cast<uint32_t>(at - run);
        }
        const uint8_t what = role[*at];
        if (what == LineEnd || what == TokenEnd) break;
        // A quote that quotes here; the byte after it has its role only if
        // it is the same quote character.
        if (role[at[1]] == what) {
            at += 2;  // a doubled quote: nothing added, the state unchanged
        } else {
            // It opens quoting of its kind, or closes the quoting it is in.
            role = role != Roles.role[NoQuote] ? Roles.role[NoQuote]
                   : Roles.role[what == DoubleQuote ? InDouble : InSingle];
            ++at;
        }
    }
    if (Copies) length = static_cast<uint32_t>(to - out);
    *textLength = length;
    return reinterpret_cast<const char*>(at);
}

char* CopyOf(const char* bytes, uint32_t length) {
    char* block = AllocatePermanentBytes(length + 1);
    __builtin_memcpy(block, bytes, length);
    block[length] = 0;
    return block;
}

// Room for entry `index`: the list doubles, so building it stays linear in
// the number of tokens.
__attribute__((noinline)) void GrowFor(int32_t index) {
    int32_t capacity = ArgumentList.capacity < 8 ? 8 : ArgumentList.capacity;
    while (capacity <= index) capacity *= 2;
    char** grown = static_cast<char**>(AllocateMemory(static_cast<uint32_t>(capacity) * sizeof(char*)));
    for (int32_t i = 0; i < ArgumentList.capacity; ++i) grown[i] = ArgumentList.entries[i];
    ReleaseMemory(ArgumentList.entries);
    ArgumentList.entries = grown;
    ArgumentList.capacity = capacity;
}

void MakeRoomFor(int32_t index) {
    if (index >= ArgumentList.capacity) GrowFor(index);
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

    // The list's fields in locals: the calls below could change anything
    // in memory as far as the compiler knows, and only GrowFor changes them.
    const char* p = commandLine;
    int32_t count = 0;
    int32_t capacity = ArgumentList.capacity;
    char** entries = ArgumentList.entries;
    for (;;) {
        while (IsSeparator(static_cast<unsigned char>(*p))) ++p;
        if (*p == 0) break;
        uint32_t length;
        const char* end = WalkToken<false>(p, nullptr, &length);
        // The first token names the program; entry 0 keeps the module path.
        if (count > 0) {
            if (count >= capacity) {
                GrowFor(count);
                capacity = ArgumentList.capacity;
                entries = ArgumentList.entries;
            }
            char* entry = AllocatePermanentBytes(length + 1);
            if (length == static_cast<uint32_t>(end - p)) {
                // No quote was dropped: the text is the token's bytes as
                // they stand, copied a word at a time.
                __builtin_memcpy(entry, p, length);
            } else {
                uint32_t copied;
                WalkToken<true>(p, entry, &copied);
            }
            entry[length] = 0;
            entries[count] = entry;
        }
        ++count;
        p = end;
    }
    ArgumentList.tokenCount = count;
    // The end marker stands behind the last entry; entry 0 is there even
    // when the line held no token.
    const int32_t end = count > 1 ? count : 1;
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
