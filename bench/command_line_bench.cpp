// The command line inside the process, on warm memory (fresh pages are a
// cost of the whole process, which startup.py measures): the layer's join
// of an argument vector and the splitter's walks, per byte, for three
// shapes of vector at 32 KB and at 1 MB. The per-byte figures of the two
// sizes agree as long as the cost stays linear in the line's length. First
// the line of a conversion run, whose cost is what a typical run pays.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "arena_memory.h"
#include "bench_clock.h"
#include "benchmarks.h"
#include "platform/posix/command_line_join.h"
#include "runtime/argument_list.h"
#include "runtime/memory_manager.h"

namespace {

const char ProgramPath[] = "/usr/local/bin/mkkonv";

// The shapes, about `bytes` long joined. The first two are those of
// startup.py: a few arguments near the most that Linux passes in one, and
// many short words; neither needs quotes. The third is a mix of words,
// blanks, quotes, backslashes and high bytes, so that the join quotes and
// escapes and the splitter meets quoted stretches.
std::vector<std::string> LongArguments(std::size_t bytes) {
    std::string argument;
    while (argument.size() < bytes / 8) argument += "abcdefghijklmnopqrstuvwxyz0123456789.-_\\";
    argument.resize(bytes / 8 - 1);
    return std::vector<std::string>(8, argument);
}

std::vector<std::string> ShortWords(std::size_t bytes) {
    return std::vector<std::string>(bytes / 16, "210.0000x297.00");
}

std::vector<std::string> Mixed(std::size_t bytes) {
    const std::vector<std::string> piece = {
        "210.0000", "c:\\my files\\a b.ps", "it's", "x\"y",
        "a\\\\\"b", "\xe4\xf6\xfc",         "",     "\t-dDEVICE=pdfwrite"};
    std::vector<std::string> arguments;
    std::size_t size = 0;
    while (size < bytes) {
        for (const std::string& argument : piece) {
            arguments.push_back(argument);
            size += argument.size() + 1;
        }
    }
    return arguments;
}

struct Figures {
    double join;   // ns per call
    double split;  // ns per call
    double bytes;  // of the joined line
};

Figures Measure(const std::vector<std::string>& arguments) {
    std::vector<const char*> pointers = {ProgramPath};
    for (const std::string& argument : arguments) pointers.push_back(argument.c_str());
    const int count = static_cast<int>(pointers.size());
    char* line = JoinCommandLine(count, pointers.data());
    Figures figures;
    figures.bytes = static_cast<double>(std::char_traits<char>::length(line));
    figures.join = NanosecondsPerCall(
        [&](uint64_t) { std::free(JoinCommandLine(count, pointers.data())); }, 0.1, 5);
    // The memory manager never gives memory back; every call starts it and
    // its arena afresh.
    figures.split = NanosecondsPerCall(
        [&](uint64_t) {
            ResetArena();
            InitialiseMemoryManager();
            SplitCommandLineText(line, ProgramPath);
        },
        0.1, 5);
    std::free(line);
    return figures;
}

}  // namespace

void BenchmarkCommandLine() {
    std::printf("Command line (warm memory)\n");
    const Figures run = Measure({"210.0000", "297.0000"});
    std::printf("  conversion run, %.0f bytes: join %.0f ns, split %.0f ns\n", run.bytes, run.join,
                run.split);
    const struct {
        const char* name;
        std::vector<std::string> (*make)(std::size_t);
    } shapes[] = {
        {"8 long arguments", LongArguments},
        {"words of 15 bytes", ShortWords},
        {"mixed, with quotes", Mixed},
    };
    std::printf("  per byte at 32 KB / 1 MB:\n");
    for (const auto& shape : shapes) {
        const Figures small = Measure(shape.make(32 * 1024));
        const Figures large = Measure(shape.make(1024 * 1024));
        std::printf("  %-20s join %5.2f / %5.2f  split %5.2f / %5.2f ns/byte\n", shape.name,
                    small.join / small.bytes, large.join / large.bytes, small.split / small.bytes,
                    large.split / large.bytes);
    }
}
