// Splitting cost per byte on command lines of 1 KB, 32 KB and 1 MB: it must
// stay flat, or the argument list grows worse than linearly. A line of the
// program name alone gives the fixed cost of a call, which is shown apart
// from the cost per byte. The memory is warm: what fresh pages add is in
// the process-level figures of startup.py.
#include <cstdio>
#include <string>

#include "arena_memory.h"
#include "bench_clock.h"
#include "benchmarks.h"
#include "runtime/command_line.h"
#include "runtime/memory_manager.h"
#include "sample_command_line.h"

void BenchmarkSplitting() {
    std::printf("SplitCommandLineText\n");
    constexpr int Sizes = 4;
    const size_t sizes[Sizes] = {6, 1024, 32 * 1024, 1024 * 1024};
    std::string lines[Sizes];
    double best[Sizes] = {1e300, 1e300, 1e300, 1e300};
    int32_t tokens[Sizes] = {};
    lines[0] = "mkkonv";
    for (int i = 1; i < Sizes; ++i) lines[i] = SampleCommandLine(sizes[i]);
    // The sizes take turns, so that a busy spell of the machine falls on
    // all of them alike; each keeps its best round.
    for (int round = 0; round < 7; ++round) {
        for (int i = 0; i < Sizes; ++i) {
            // The memory manager never gives memory back; every call starts
            // it and its arena afresh.
            const double ns = NanosecondsPerCall(
                [&](uint64_t) {
                    ResetArena();
                    InitialiseMemoryManager();
                    SplitCommandLineText(lines[i].c_str(), "/usr/local/bin/mkkonv");
                },
                0.06, 1);
            if (ns < best[i]) best[i] = ns;
            tokens[i] = ArgumentList.tokenCount;
        }
    }
    std::printf("  program name only: %.0f ns per call\n", best[0]);
    double smallest[2] = {1e300, 1e300};
    double largest[2] = {0, 0};
    for (int i = 1; i < Sizes; ++i) {
        const double bytes = static_cast<double>(sizes[i]);
        const double perByte[2] = {best[i] / bytes, (best[i] - best[0]) / bytes};
        for (int k = 0; k < 2; ++k) {
            if (perByte[k] < smallest[k]) smallest[k] = perByte[k];
            if (perByte[k] > largest[k]) largest[k] = perByte[k];
        }
        std::printf("  %8zu bytes %7d tokens  %10.0f ns/line  %6.2f ns/byte (%5.2f beyond the fixed cost)"
                    "  %6.1f MB/s\n",
                    sizes[i], tokens[i], best[i], perByte[0], perByte[1], 1e3 / perByte[0]);
    }
    std::printf("  per-byte cost, largest over smallest: %.2f; beyond the fixed cost %.2f (target <= 1.5)\n",
                largest[0] / smallest[0], largest[1] / smallest[1]);
}
