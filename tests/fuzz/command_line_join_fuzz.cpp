// Fuzz target of the Linux layer's join against the tool's splitter: the
// input, cut at its zero bytes, is an argument vector (any bytes 1 to 255,
// empty arguments included, at least one argument). Joined by
// JoinCommandLine and split by SplitCommandLineText, it must come back
// whole: as many arguments, each byte for byte. The splitter sets no limit
// of length on the line or on an entry (the cut to 255 characters belongs
// to ArgumentText, after the split), so neither does this check.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "fuzz_memory.h"
#include "platform/posix/command_line_join.h"
#include "runtime/argument_list.h"

namespace {

const char ProgramPath[] = "/usr/bin/mkkonv";

void Check(bool holds) {
    if (!holds) std::abort();
}

// Splits `line` and checks that entries `first` on are `arguments`.
void CheckSplit(const std::string& line, const std::vector<std::string>& arguments, size_t first) {
    StartFuzzInput();
    SplitCommandLineText(line.c_str(), ProgramPath);
    Check(ArgumentCount() == static_cast<int32_t>(first + arguments.size()) - 1);
    for (size_t i = 0; i < arguments.size(); ++i) {
        if (first + i == 0) continue;  // entry 0 is the program path
        const char* entry = ArgumentList.entries[first + i];
        Check(std::strlen(entry) == arguments[i].size());
        Check(std::memcmp(entry, arguments[i].data(), arguments[i].size()) == 0);
    }
    EndFuzzInput();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::vector<std::string> arguments(1);
    for (size_t i = 0; i < size; ++i) {
        if (data[i] == 0) {
            arguments.emplace_back();
        } else {
            arguments.back() += static_cast<char>(data[i]);
        }
    }
    std::vector<const char*> pointers;
    for (const std::string& argument : arguments) pointers.push_back(argument.c_str());
    char* joined = JoinCommandLine(static_cast<int>(pointers.size()), pointers.data());
    Check(joined != nullptr);
    const std::string line = joined;
    std::free(joined);

    // The line as GetCommandLineA gives it: argument 0 only names the
    // program, so its text is not stored; and behind a bare program word,
    // where argument 0 is stored as entry 1 and its text is checked too.
    CheckSplit(line, arguments, 0);
    CheckSplit("mkkonv " + line, arguments, 1);
    return 0;
}
