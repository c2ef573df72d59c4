// Runs every inner-operation benchmark in turn.
#include <cstdio>

#include "benchmarks.h"
#include "runtime/memory_manager.h"

int main() {
    InitialiseMemoryManager();
    // First, while no page of the arena has been touched.
    BenchmarkSplittingMemory();
    BenchmarkSplitting();
    BenchmarkCommandLineShapes();
    BenchmarkScanInteger();
    BenchmarkPointConversion();
    BenchmarkChannelWrites();
    return 0;
}
