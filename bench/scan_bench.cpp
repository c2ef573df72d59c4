// Reading a dimension: decimal, hexadecimal and binary, short and long.
#include <cstdio>

#include "bench_clock.h"
#include "benchmarks.h"
#include "convert/dimension_arguments.h"

// Times ScanInteger on five fixed texts, built as ShortText before the clock starts so that their
// conversion stays out of the figure, and prints the best round for each.
void BenchmarkScanInteger() {
    std::printf("ScanInteger\n");
    const struct {
        const char* name;
        ShortText text;
    } cases[] = {
        {"\"210\"", MakeShortText("210")},
        {"\"-2147483648\"", MakeShortText("-2147483648")},
        {"\"  $7FFFFFFF\"", MakeShortText("  $7FFFFFFF")},
        {"\"%1101001\"", MakeShortText("%1101001")},
        {"\"21x\" (fails)", MakeShortText("21x")},
    };
    for (const auto& c : cases) {
        // Volatile, so that the compiler must store each result and cannot drop the scan as
        // unused.
        volatile int32_t sink = 0;
        const double ns = NanosecondsPerCall([&](uint64_t) { sink = ScanInteger(c.text).value; });
        std::printf("  %-18s %6.1f ns\n", c.name, ns);
    }
}
