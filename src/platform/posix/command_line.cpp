// GetCommandLineA: the process arguments joined into one command line.
#include "command_line.h"

#include <cstdlib>
#include <cstring>

#include "kernel32_declarations.h"

namespace {

int recordedCount = 0;
char** recordedArguments = nullptr;
char* joinedLine = nullptr;  // built on first use from the recorded arguments
char emptyLine[1] = {0};

bool NeedsQuotes(const char* argument) {
    if (*argument == '\0') return true;
    for (const char* p = argument; *p; ++p)
        if (*p == ' ' || *p == '\t') return true;
    return false;
}

// Writes one argument at `out` (or only counts when `out` is null) and
// returns its length. Backslashes are literal except in front of a double
// quote, where each one is doubled and the quote becomes \" , and in front
// of the closing quote of a quoted argument, where they are doubled so that
// the last one does not escape it.
std::size_t EmitArgument(const char* argument, char* out) {
    std::size_t length = 0;
    auto put = [&](char c) {
        if (out) out[length] = c;
        ++length;
    };
    bool quoted = NeedsQuotes(argument);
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

}  // namespace

namespace platform {

char* JoinCommandLine(int argc, const char* const* argv) {
    std::size_t total = 1;  // the terminating zero
    for (int i = 0; i < argc; ++i) total += EmitArgument(argv[i], nullptr) + (i > 0 ? 1 : 0);
    char* line = static_cast<char*>(std::malloc(total));
    if (!line) return nullptr;
    char* out = line;
    for (int i = 0; i < argc; ++i) {
        if (i > 0) *out++ = ' ';
        out += EmitArgument(argv[i], out);
    }
    *out = '\0';
    return line;
}

void RecordArguments(int argc, char** argv) {
    recordedCount = argc;
    recordedArguments = argv;
    std::free(joinedLine);
    joinedLine = nullptr;
}

}  // namespace platform

LPSTR WINAPI GetCommandLineA() {
    if (!joinedLine && recordedArguments)
        joinedLine = platform::JoinCommandLine(recordedCount, recordedArguments);
    // Without recorded arguments, or without memory to join them, the tool
    // still gets a valid string to split.
    return joinedLine ? joinedLine : emptyLine;
}
