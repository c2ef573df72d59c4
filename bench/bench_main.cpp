// Runs every inner-operation benchmark in turn.
#include <cstdio>

#include "benchmarks.h"
#include "runtime/memory_manager.h"

int main() {
    InitialiseMemoryManager();
    BenchmarkCommandLine();
    BenchmarkScanInteger();
    BenchmarkPointConversion();
    BenchmarkChannelWrites();
    return 0;
}
