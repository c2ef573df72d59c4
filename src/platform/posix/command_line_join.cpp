// GetCommandLineA: the process arguments joined into one command line that
// the tool's splitter turns back into exactly these arguments.
#include "command_line_join.h"

#include <cstddef>
#include <cstdlib>

#include "kernel32_declarations.h"

namespace {

int RecordedCount = 0;
char** RecordedArguments = nullptr;
char* JoinedLine = nullptr;  // built on first use from the recorded arguments
char EmptyLine[1] = {0};

// Writes one argument at `out` (or only counts when `out` is null) and
// returns its length. The line is written for the tool's own splitter
// (runtime/argument_list.cpp), not for the usual Windows convention, so
// that the tool gets each argument byte for byte as exec passed it. That
// splitter ends a token at a byte 1 to 32 outside quotes; a double or a
// single quote opens a stretch that the next quote of its kind closes, and
// the token goes on after it; a single quote is text inside double quotes,
// a double quote inside single quotes; two equal quotes side by side stand
// for nothing; the backslash and the bytes 128 to 255 are text. So:
//
// - An argument that is not empty and holds no byte 1 to 32 and no quote
//   is written bare.
// - An empty one is "", which the splitter reads as a doubled quote: no
//   text, yet a token.
// - One that holds a blank, a control character or a single quote goes in
//   double quotes.
// - A double quote can stand only in single quotes: each run of them goes
//   between single quotes, outside the double-quoted stretches, which close
//   in front of it and open again behind it (a"b c is "a"'"'"b c", a"b is
//   a'"'b). A stretch opens only in front of a byte that goes in it, so no
//   empty "" stands beside a run and no two equal quotes meet.
//
// The lines of the plain Windows joining (list2cmdline's) that split back
// unchanged come out as before: there a bare argument holds no quote and
// no control character, and one in double quotes holds no double quote and
// does not end in a backslash, which that joining doubled. The splitter
// has no length limit: the cut of an argument to 255 characters comes after
// its quotes are gone. Only a zero byte cannot be given, and exec cannot
// pass one either.
std::size_t PutArgument(const char* argument, char* out) {
    std::size_t length = 0;
    auto put = [&](char c) {
        if (out != nullptr) out[length] = c;
        ++length;
    };
    if (*argument == '\0') {  // nothing below writes more for it
        put('"');
        put('"');
    }
    bool quoted = false;  // every byte but the double quotes in double quotes
    for (const char* p = argument; *p != '\0' && !quoted; ++p) {
        quoted = static_cast<unsigned char>(*p) <= ' ' || *p == '\'';
    }
    bool open = false;  // a double-quoted stretch is open
    const char* p = argument;
    while (*p != '\0') {
        if (*p == '"') {
            if (open) put('"');
            open = false;
            put('\'');
            while (*p == '"') put(*p++);
            put('\'');
        } else {
            if (quoted && !open) put('"');
            open = quoted;
            put(*p++);
        }
    }
    if (open) put('"');
    return length;
}

}  // namespace

char* JoinCommandLine(int argc, const char* const* argv) {
    std::size_t total = 1;  // the terminating zero
    for (int i = 0; i < argc; ++i) total += (i > 0 ? 1 : 0) + PutArgument(argv[i], nullptr);
    char* line = static_cast<char*>(std::malloc(total));
    if (line == nullptr) return nullptr;
    char* out = line;
    for (int i = 0; i < argc; ++i) {
        if (i > 0) *out++ = ' ';
        out += PutArgument(argv[i], out);
    }
    *out = '\0';
    return line;
}

void RecordArguments(int argc, char** argv) {
    RecordedCount = argc;
    RecordedArguments = argv;
    std::free(JoinedLine);
    JoinedLine = nullptr;
}

LPSTR WINAPI GetCommandLineA() {
    // Before any arguments are recorded there is no command line to give:
    // the empty line, a valid string to split.
    if (RecordedArguments == nullptr) return EmptyLine;
    if (JoinedLine == nullptr) JoinedLine = JoinCommandLine(RecordedCount, RecordedArguments);
    // Null when there was no memory to join them (a later call tries
    // again): the caller must not take a line that could not be built for
    // an empty one, which would be a run without arguments.
    return JoinedLine;
}
