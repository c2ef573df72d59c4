// The command line of a 1 MB argument vector, in its two shapes (a few long
// arguments, many short words), per byte: the layer's join in place (the
// arguments laid end to end, as exec leaves them), the join into a new
// line, and the splitter's two walks. Warm memory: fresh pages are a cost
// of the whole process, which startup.py measures.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "arena_memory.h"
#include "bench_clock.h"
#include "benchmarks.h"
#include "platform/posix/command_line.h"
#include "runtime/command_line.h"
#include "runtime/memory_manager.h"
#include "sample_command_line.h"

namespace {

void BenchmarkShape(const char* name, const std::vector<std::string>& arguments) {
    std::vector<std::string> vector = {"/usr/local/bin/mkkonv"};
    vector.insert(vector.end(), arguments.begin(), arguments.end());
    // Laid out end to end, as exec does.
    std::string area;
    for (const std::string& argument : vector) area += argument + '\0';
    std::vector<char*> pointers;
    for (std::size_t at = 0; at < area.size(); at += std::char_traits<char>::length(&area[at]) + 1)
        pointers.push_back(&area[at]);
    const int count = static_cast<int>(pointers.size());
    const double bytes = static_cast<double>(area.size());

    const double inPlace = NanosecondsPerCall(
        [&](uint64_t) {
            if (platform::JoinInPlace(count, pointers.data()) == nullptr) std::abort();
            for (int i = 1; i < count; ++i) pointers[i][-1] = '\0';
        },
        0.1, 5);
    const double copied = NanosecondsPerCall(
        [&](uint64_t) { std::free(platform::JoinCommandLine(count, pointers.data())); }, 0.1, 5);
    const std::string line = platform::JoinInPlace(count, pointers.data());
    const double split = NanosecondsPerCall(
        [&](uint64_t) {
            ResetArena();
            InitialiseMemoryManager();
            SplitCommandLineText(line.c_str(), "/usr/local/bin/mkkonv");
        },
        0.1, 5);
    std::printf("  %-26s %7.0f bytes  join in place %5.2f  join copying %5.2f  split %5.2f ns/byte\n", name,
                bytes, inPlace / bytes, copied / bytes, split / bytes);
}

}  // namespace

void BenchmarkCommandLineShapes() {
    std::printf("Command line of 1 MB, per byte (warm memory)\n");
    BenchmarkShape("8 arguments of 131,000", LongArguments());
    BenchmarkShape("65,000 words of 15", ShortWords());
}
