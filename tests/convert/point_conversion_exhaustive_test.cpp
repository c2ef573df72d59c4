// Every input that converts, against the exact ratio; inputs beyond, the trap.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <thread>
#include <vector>

#include "conversion_under_filter.h"
#include "convert/point_conversion.h"
#include "runtime/fpu_control.h"

namespace {

constexpr int64_t SmallestConverting = -757584509;
constexpr int64_t LargestConverting = 757584508;

// The framework runs under the usual control word; each thread restores it.
void RestoreFrameworkControlWord() {
    const uint16_t frameworkDefault = 0x037F;
    asm volatile("fninit\n\tfldcw %0" : : "m"(frameworkDefault));
}

struct Mismatch {
    int64_t mm = 0;
    int32_t got = 0;
    int64_t expected = 0;
};

// Checks [first, last]. The nearest integer to 360 mm / 127 is
// floor((720 mm + 127) / 254); it is kept as quotient and remainder and
// stepped by 720 = 2 * 254 + 212 per input, so no input costs a division.
uint64_t CheckRange(int64_t first, int64_t last, Mismatch& mismatch) {
    ResetFpu();
    const int64_t twice = 720 * first + 127;
    int64_t quotient = twice / 254;
    int64_t remainder = twice % 254;
    if (remainder < 0) {
        remainder += 254;
        quotient -= 1;
    }
    uint64_t differences = 0;
    for (int64_t mm = first; mm <= last; ++mm) {
        const int32_t got = MillimetresToPoints(static_cast<int32_t>(mm));
        if (got != quotient) {
            if (differences == 0) mismatch = {mm, got, quotient};
            ++differences;
        }
        quotient += 2;
        remainder += 212;
        if (remainder >= 254) {
            remainder -= 254;
            quotient += 1;
        }
    }
    RestoreFrameworkControlWord();
    return differences;
}

TEST(PointConversionExhaustive, EveryConvertingInputIsTheNearestInteger) {
    const unsigned threads = std::max(1u, std::thread::hardware_concurrency());
    // More slices than threads, handed out as threads come free, so that a
    // thread that the machine slows down does not hold up the end.
    const int64_t total = LargestConverting - SmallestConverting + 1;
    const int64_t slices = 64 * static_cast<int64_t>(threads);
    std::atomic<int64_t> nextSlice{0};
    std::atomic<uint64_t> differences{0};
    std::vector<Mismatch> firstMismatch(threads);
    std::vector<std::thread> workers;
    const auto start = std::chrono::steady_clock::now();
    for (unsigned t = 0; t < threads; ++t) {
        workers.emplace_back([&, t] {
            for (int64_t slice; (slice = nextSlice.fetch_add(1)) < slices;) {
                const int64_t first = SmallestConverting + total * slice / slices;
                const int64_t last = SmallestConverting + total * (slice + 1) / slices - 1;
                Mismatch found;
                const uint64_t n = CheckRange(first, last, found);
                if (n != 0 && differences.fetch_add(n) == 0) firstMismatch[t] = found;
            }
        });
    }
    for (std::thread& worker : workers) worker.join();
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::printf("checked %lld inputs (%lld to %lld) on %u threads in %.1f s\n",
                static_cast<long long>(total), static_cast<long long>(SmallestConverting),
                static_cast<long long>(LargestConverting), threads, seconds);
    for (const Mismatch& m : firstMismatch) {
        if (m.mm != 0 || m.got != 0 || m.expected != 0) {
            ADD_FAILURE() << "mm " << m.mm << " gives " << m.got << ", expected " << m.expected;
        }
    }
    EXPECT_EQ(differences.load(), 0u);
}

int ExitStatusOfConversion(int32_t mm) {
    const pid_t child = fork();
    if (child == 0) ConvertUnderTheFaultFilter(mm);
    int status = 0;
    waitpid(child, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 1000 + WTERMSIG(status);
}

TEST(PointConversionExhaustive, EveryInputBeyondTraps) {
    std::vector<int32_t> inputs = {
        757584509,  757584510,  757584511,  INT32_MAX - 1, INT32_MAX,
        -757584510, -757584511, -757584512, INT32_MIN + 1, INT32_MIN,
    };
    // About a thousand inputs spread evenly over the rest of each side.
    const int64_t step = (int64_t{INT32_MAX} - 757584509) / 1000 + 1;
    for (int64_t mm = 757584509 + step; mm < INT32_MAX; mm += step) {
        inputs.push_back(static_cast<int32_t>(mm));
        inputs.push_back(static_cast<int32_t>(-mm - 1));
    }
    const auto start = std::chrono::steady_clock::now();
    int wrong = 0;
    for (int32_t mm : inputs) {
        const int status = ExitStatusOfConversion(mm);
        if (status != 207 && wrong++ < 10) ADD_FAILURE() << "mm " << mm << " ends with " << status;
    }
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::printf("checked %zu inputs beyond the range, one child each, in %.1f s\n", inputs.size(),
                seconds);
    EXPECT_EQ(wrong, 0);
}

}  // namespace
