// The point conversion under the tool's control word. The clock is read in
// whole nanoseconds while that word is in force: the timing's own
// floating-point work runs only after the usual word is back.
#include <time.h>

#include <cstdint>
#include <cstdio>

#include "benchmarks.h"
#include "convert/point_conversion.h"
#include "runtime/fpu_control.h"

namespace {

int64_t NanosecondsNow() {
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return int64_t{now.tv_sec} * 1000000000 + now.tv_nsec;
}

}  // namespace

void BenchmarkPointConversion() {
    std::printf("MillimetresToPoints\n");
    constexpr int32_t Calls = 4 * 1000 * 1000;
    int64_t best = INT64_MAX;
    [[maybe_unused]] volatile int32_t sink = 0;
    for (int round = 0; round < 5; ++round) {
        ResetFpu();
        const int64_t start = NanosecondsNow();
        for (int32_t mm = 0; mm < Calls; ++mm) sink = MillimetresToPoints(mm);
        const int64_t elapsed = NanosecondsNow() - start;
        const uint16_t usual = 0x037F;
        asm volatile("fninit\n\tfldcw %0" : : "m"(usual));
        if (elapsed < best) best = elapsed;
    }
    std::printf("  %6.1f ns per conversion\n", static_cast<double>(best) / Calls);
}
