// Timing of a small operation: batches repeated until they fill a fixed
// time, the best of several rounds kept, so that a busy machine only ever
// makes a figure slower, never faster.
#pragma once

#include <time.h>

#include <cstdint>

inline double SecondsNow() {
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

// Nanoseconds per call of `operation(i)` for i counting up from 0.
template <typename Operation>
double NanosecondsPerCall(Operation operation, double roundSeconds = 0.1, int rounds = 5) {
    double best = 1e300;
    for (int round = 0; round < rounds; ++round) {
        uint64_t calls = 0;
        uint64_t batch = 1;
        const double start = SecondsNow();
        double elapsed = 0;
        while (elapsed < roundSeconds) {
            for (uint64_t i = 0; i < batch; ++i) operation(calls + i);
            calls += batch;
            batch *= 2;
            elapsed = SecondsNow() - start;
        }
        const double perCall = elapsed * 1e9 / static_cast<double>(calls);
        if (perCall < best) best = perCall;
    }
    return best;
}
