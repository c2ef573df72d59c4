// Runs every inner-operation benchmark in turn.
#include <malloc.h>

#include <cstdio>

#include "benchmarks.h"
#include "runtime/memory_manager.h"

int main() {
    // Every block from the heap, which keeps what is freed: a megabyte block
    // would otherwise be mapped afresh, its pages cleared, at every call.
    mallopt(M_MMAP_MAX, 0);
    mallopt(M_TRIM_THRESHOLD, 256 << 20);
    InitialiseMemoryManager();
    BenchmarkCommandLine();
    BenchmarkScanInteger();
    BenchmarkPointConversion();
    BenchmarkChannelWrites();
    return 0;
}
