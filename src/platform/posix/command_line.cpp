// GetCommandLineA: the process arguments joined into one command line.
#include "command_line.h"

#include <cstddef>
#include <cstdlib>
#include <cstring>

#include "kernel32_declarations.h"

namespace {

int recordedCount = 0;
char** recordedArguments = nullptr;
bool recordedByExec = false;   // the vector exec laid out in this process
char* joinedLine = nullptr;    // built on first use from the recorded arguments
bool joinedInPlace = false;    // joinedLine is the recorded strings themselves
bool joinedLineStale = false;  // arguments recorded since joinedLine was built
char emptyLine[1] = {0};

// What a byte of an argument asks of the join.
// Backslashes are plain here: only those in front of a quote matter.
enum ByteKind : unsigned char { Plain, Zero, Blank, Quote };

struct KindTable {
    unsigned char kind[256];
};

constexpr KindTable MakeKindTable() {
    KindTable table{};
    table.kind[0] = Zero;
    table.kind[static_cast<unsigned char>(' ')] = Blank;
    table.kind[static_cast<unsigned char>('\t')] = Blank;
    table.kind[static_cast<unsigned char>('"')] = Quote;
    return table;
}

constexpr KindTable Kinds = MakeKindTable();

// The first byte from `at` on that is no plain byte. Unrolled; a byte is
// read only once the one before it was plain, so never past the zero.
__attribute__((always_inline)) inline const char* SkipPlain(const char* at) {
    auto stops = [](char c) { return Kinds.kind[static_cast<unsigned char>(c)] != Plain; };
    for (;; at += 4) {
        if (stops(at[0])) return at;
        if (stops(at[1])) return at + 1;
        if (stops(at[2])) return at + 2;
        if (stops(at[3])) return at + 3;
    }
}

// An argument at a glance: its length, whether it needs quotes (empty, or
// holding a blank or a tab), whether it holds a double quote, and how many
// backslashes it ends in.
struct ArgumentShape {
    std::size_t length;
    std::size_t trailingBackslashes;
    bool quoted;
    bool hasQuote;
};

ArgumentShape ShapeOf(const char* argument) {
    ArgumentShape shape = {0, 0, *argument == '\0', false};
    const char* at = argument;
    for (;;) {
        at = SkipPlain(at);
        const unsigned char kind = Kinds.kind[static_cast<unsigned char>(*at)];
        if (kind == Zero) break;
        if (kind == Blank) shape.quoted = true;
        if (kind == Quote) shape.hasQuote = true;
        ++at;
    }
    shape.length = static_cast<std::size_t>(at - argument);
    while (shape.trailingBackslashes < shape.length && at[-1 - static_cast<std::ptrdiff_t>(shape.trailingBackslashes)] == '\\')
        ++shape.trailingBackslashes;
    return shape;
}

// Writes an argument that holds a double quote at `out` (or only counts
// when `out` is null) and returns its length. Backslashes are literal
// except in front of a double quote, where each one is doubled and the
// quote becomes \" , and in front of the closing quote of a quoted
// argument, where they are doubled so that the last one does not escape it.
std::size_t EmitWithQuotes(const char* argument, bool quoted, char* out) {
    char* to = out;
    std::size_t length = 0;
    auto put = [&to, &length, out](char c) {
        if (out) *to++ = c;
        ++length;
    };
    std::size_t backslashes = 0;
    if (quoted) put('"');
    for (const char* p = argument; *p; ++p) {
        if (*p == '\\') {
            ++backslashes;
        } else if (*p == '"') {
            for (std::size_t i = 0; i < 2 * backslashes; ++i) put('\\');
            backslashes = 0;
            put('\\');
            put('"');
        } else {
            for (; backslashes > 0; --backslashes) put('\\');
            put(*p);
        }
    }
    if (quoted) backslashes *= 2;
    for (; backslashes > 0; --backslashes) put('\\');
    if (quoted) put('"');
    return length;
}

// The joined length of one argument; one without a double quote is itself,
// in quotes when it needs them, its final backslashes doubled in front of
// the closing quote.
std::size_t JoinedLength(const char* argument, const ArgumentShape& shape) {
    if (shape.hasQuote) return EmitWithQuotes(argument, shape.quoted, nullptr);
    return shape.length + (shape.quoted ? 2 + shape.trailingBackslashes : 0);
}

char* EmitArgument(const char* argument, const ArgumentShape& shape, char* out) {
    if (shape.hasQuote) return out + EmitWithQuotes(argument, shape.quoted, out);
    if (shape.quoted) *out++ = '"';
    std::memcpy(out, argument, shape.length);
    out += shape.length;
    if (shape.quoted) {
        for (std::size_t i = 0; i < shape.trailingBackslashes; ++i) *out++ = '\\';
        *out++ = '"';
    }
    return out;
}

}  // namespace

namespace platform {

char* JoinCommandLine(int argc, const char* const* argv) {
    std::size_t total = 1;  // the terminating zero
    for (int i = 0; i < argc; ++i) total += JoinedLength(argv[i], ShapeOf(argv[i])) + (i > 0 ? 1 : 0);
    char* line = static_cast<char*>(std::malloc(total));
    if (!line) return nullptr;
    char* out = line;
    for (int i = 0; i < argc; ++i) {
        if (i > 0) *out++ = ' ';
        out = EmitArgument(argv[i], ShapeOf(argv[i]), out);
    }
    *out = '\0';
    return line;
}

char* JoinInPlace(int argc, char** argv) {
    if (argc < 1) return nullptr;
    const char* at = argv[0];
    for (int i = 0; i < argc; ++i) {
        if (argv[i] != at || *at == '\0') return nullptr;
        at = SkipPlain(at);
        if (*at != '\0') return nullptr;
        ++at;
    }
    for (int i = 1; i < argc; ++i) argv[i][-1] = ' ';
    return argv[0];
}

// Only writes: the line built before is dropped by GetCommandLineA. At
// start-up this is the first touch of its page of zero-filled data, and a
// read first would map the zero page, so that the first write would fault
// a second time.
void RecordArguments(int argc, char** argv) {
    recordedCount = argc;
    recordedArguments = argv;
    recordedByExec = false;
    joinedLineStale = true;
}

void RecordedArgumentsAreExecs() {
    recordedByExec = true;
}

}  // namespace platform

LPSTR WINAPI GetCommandLineA() {
    if (joinedLineStale) {
        if (!joinedInPlace) std::free(joinedLine);
        joinedLine = nullptr;
        joinedInPlace = false;
        joinedLineStale = false;
    }
    if (!joinedLine && recordedArguments) {
        if (recordedByExec) {
            joinedLine = platform::JoinInPlace(recordedCount, recordedArguments);
            joinedInPlace = joinedLine != nullptr;
        }
        if (!joinedLine) joinedLine = platform::JoinCommandLine(recordedCount, recordedArguments);
    }
    // Without recorded arguments, or without memory to join them, the tool
    // still gets a valid string to split.
    return joinedLine ? joinedLine : emptyLine;
}
