// Peak memory of splitting a 1 MB command line: the growth of the resident
// size over the process before the split, measured in a child so that no
// earlier benchmark has touched the pages, and what the memory manager took
// through GlobalAlloc.
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "arena_memory.h"
#include "benchmarks.h"
#include "runtime/command_line.h"
#include "runtime/memory_manager.h"
#include "sample_command_line.h"

namespace {

long PeakKilobytes() {
    rusage usage;
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

void MeasureInChild(const char* what, const std::string& line) {
    int pipeEnds[2];
    if (pipe(pipeEnds) != 0) return;
    const pid_t child = fork();
    if (child == 0) {
        ResetArena();
        InitialiseMemoryManager();
        const long before = PeakKilobytes();
        SplitCommandLineText(line.c_str(), "/usr/local/bin/mkkonv");
        const long growth[3] = {PeakKilobytes() - before, ArgumentList.tokenCount,
                                static_cast<long>(ArenaBytesInUse() / 1024)};
        (void)!write(pipeEnds[1], growth, sizeof growth);
        _exit(0);
    }
    close(pipeEnds[1]);
    long growth[3] = {-1, 0, 0};
    (void)!read(pipeEnds[0], growth, sizeof growth);
    close(pipeEnds[0]);
    waitpid(child, nullptr, 0);
    std::printf("  %-34s %7ld tokens  resident +%6ld KiB, GlobalAlloc %6ld KiB (target < 4096)\n",
                what, growth[1], growth[0], growth[2]);
}

}  // namespace

void BenchmarkSplittingMemory() {
    std::printf("Peak memory of splitting 1 MB\n");
    const size_t bytes = 1024 * 1024;
    MeasureInChild("mixed tokens", SampleCommandLine(bytes));
    std::string shortest = "mkkonv";
    while (shortest.size() + 2 <= bytes) shortest += " a";
    MeasureInChild("one-byte tokens (the worst case)", shortest);
    MeasureInChild("one 1 MB token", "mkkonv " + std::string(bytes - 7, 'x'));
}
