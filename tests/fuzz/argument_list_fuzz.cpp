// Fuzz target of the command-line splitter: any bytes as the command line;
// the count and the bytes of every argument must equal those of the small
// splitter below, written straight from the quoting rules (one byte at a
// time, with the quote state as the only memory).
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "fuzz_memory.h"
#include "runtime/argument_list.h"

namespace {

const char ProgramPath[] = "C:\\tools\\mkkonv.exe";

// Tokens of the line, the program-name token included.
std::vector<std::string> ReferenceTokens(const std::string& line) {
    std::vector<std::string> tokens;
    size_t i = 0;
    const size_t n = line.size();  // the line holds no zero byte
    auto separator = [](unsigned char c) { return c >= 1 && c <= 32; };
    for (;;) {
        while (i < n && separator(static_cast<unsigned char>(line[i]))) ++i;
        if (i == n) break;
        std::string token;
        char quote = 0;  // 0, '"' or '\''
        while (i < n) {
            const char c = line[i];
            if (quote == 0 && separator(static_cast<unsigned char>(c))) break;
            const bool isQuote = c == '"' || c == '\'';
            if (isQuote && (quote == 0 || quote == c)) {
                if (i + 1 < n && line[i + 1] == c) {
                    i += 2;  // doubled: nothing, the state unchanged
                } else {
                    quote = quote == 0 ? c : 0;
                    ++i;
                }
                continue;
            }
            token += c;
            ++i;
        }
        tokens.push_back(token);
    }
    return tokens;
}

void Check(bool holds) {
    if (!holds) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // The command line ends at its first zero byte, as Windows hands it over.
    std::string line(reinterpret_cast<const char*>(data), size);
    line = line.substr(0, line.find('\0'));
    const std::vector<std::string> expected = ReferenceTokens(line);

    StartFuzzInput();
    SplitCommandLineText(line.c_str(), ProgramPath);

    Check(ArgumentCount() == static_cast<int32_t>(expected.size()) - 1);
    Check(std::strcmp(ArgumentList.entries[0], ProgramPath) == 0);
    for (size_t i = 1; i < expected.size(); ++i) {
        const char* entry = ArgumentList.entries[i];
        Check(std::strlen(entry) == expected[i].size());
        Check(std::memcmp(entry, expected[i].data(), expected[i].size()) == 0);
        const ShortText text = ArgumentText(static_cast<int32_t>(i));
        const size_t cut = expected[i].size() < 255 ? expected[i].size() : 255;
        Check(text.length == cut && std::memcmp(text.chars, expected[i].data(), cut) == 0);
    }
    const int32_t end = expected.size() > 1 ? static_cast<int32_t>(expected.size()) : 1;
    Check(ArgumentList.entries[end] == nullptr);
    Check(ArgumentText(-1).length == 0);
    Check(ArgumentText(ArgumentCount() + 1).length == 0);
    Check(ArgumentText(0).length == (expected.empty() ? 0 : std::strlen(ProgramPath)));
    EndFuzzInput();
    return 0;
}
