// GetCommandLineA: the process arguments joined into one command line.
#include "command_line_join.h"

#include <cstddef>
#include <cstdlib>

#include "kernel32_declarations.h"

namespace {

int recordedCount = 0;
char** recordedArguments = nullptr;
char* joinedLine = nullptr;  // built on first use from the recorded arguments
char emptyLine[1] = {0};

// Writes one argument at `out` as the convention wants it (or only counts
// when `out` is null) and returns its length. It goes in double quotes when
// it is empty or holds a blank or a tab. A double quote becomes \" , and
// the backslashes right in front of it are doubled; so are those in front
// of the closing quote of a quoted argument, so that the last one does not
// escape it. Every other backslash stands as it is.
std::size_t PutArgument(const char* argument, char* out) {
    bool quoted = *argument == '\0';
    for (const char* p = argument; *p != '\0' && !quoted; ++p) quoted = *p == ' ' || *p == '\t';
    std::size_t length = 0;
    auto put = [&](char c) {
        if (out != nullptr) out[length] = c;
        ++length;
    };
    std::size_t backslashes = 0;  // in a row right before the byte at hand
    if (quoted) put('"');
    for (const char* p = argument; *p != '\0'; ++p) {
        const char c = *p;
        if (c == '"') {
            for (std::size_t i = 0; i <= backslashes; ++i) put('\\');
        }
        backslashes = c == '\\' ? backslashes + 1 : 0;
        put(c);
    }
    if (quoted) {
        for (std::size_t i = 0; i < backslashes; ++i) put('\\');
        put('"');
    }
    return length;
}

}  // namespace

namespace platform {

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
    recordedCount = argc;
    recordedArguments = argv;
    std::free(joinedLine);
    joinedLine = nullptr;
}

}  // namespace platform

LPSTR WINAPI GetCommandLineA() {
    // Before any arguments are recorded there is no command line to give:
    // the empty line, a valid string to split.
    if (recordedArguments == nullptr) return emptyLine;
    if (joinedLine == nullptr) joinedLine = platform::JoinCommandLine(recordedCount, recordedArguments);
    // Null when there was no memory to join them (a later call tries
    // again): the caller must not take a line that could not be built for
    // an empty one, which would be a run without arguments.
    return joinedLine;
}
