// WriteFile keeps writing through interrupted and partial writes: a writer
// interrupted again and again by a signal without SA_RESTART, into a pipe
// that a slow reader empties, still delivers every byte in order.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <pthread.h>
#include <string>
#include <thread>
#include <unistd.h>

#include "platform/kernel32.h"
#include "platform/posix/handle_encoding.h"

namespace {

std::atomic<int> interruptions{0};
void CountInterruption(int) { ++interruptions; }

struct Outcome {
    BOOL ok;
    DWORD written;
    std::string received;
};

// Writes `text` in one WriteFile on a pipe while another thread sends the
// writer signals and reads in small pieces with pauses.
Outcome WriteWhileInterrupted(const std::string& text, bool nonBlocking) {
    struct sigaction action = {};
    action.sa_handler = CountInterruption;  // no SA_RESTART: write returns early
    sigemptyset(&action.sa_mask);
    struct sigaction previous;
    sigaction(SIGUSR1, &action, &previous);

    int ends[2];
    EXPECT_EQ(pipe(ends), 0);
    if (nonBlocking) fcntl(ends[1], F_SETFL, O_NONBLOCK);
    Outcome outcome{FALSE, 0, {}};
    std::atomic<bool> done{false};
    const pthread_t writer = pthread_self();
    interruptions = 0;
    std::thread reader([&] {
        char piece[1000];
        for (;;) {
            for (int i = 0; i < 3 && !done; ++i) pthread_kill(writer, SIGUSR1);
            std::this_thread::sleep_for(std::chrono::microseconds(200));
            const ssize_t n = read(ends[0], piece, sizeof piece);
            if (n <= 0) break;
            outcome.received.append(piece, static_cast<std::size_t>(n));
        }
    });
    outcome.ok = WriteFile(HandleFromDescriptor(ends[1]), text.data(),
                           static_cast<DWORD>(text.size()), &outcome.written, nullptr);
    done = true;
    close(ends[1]);
    reader.join();
    close(ends[0]);
    sigaction(SIGUSR1, &previous, nullptr);
    return outcome;
}

std::string Pattern(std::size_t size) {
    std::string text(size, '\0');
    for (std::size_t i = 0; i < size; ++i) text[i] = static_cast<char>('a' + i * 7 % 26);
    return text;
}

TEST(WriteFileResumed, InterruptedAndPartialWritesGoOnUntilEveryByteIsWritten) {
    for (bool nonBlocking : {false, true}) {
        SCOPED_TRACE(nonBlocking ? "non-blocking" : "blocking");
        const std::string text = Pattern(300000);
        const Outcome outcome = WriteWhileInterrupted(text, nonBlocking);
        EXPECT_TRUE(outcome.ok);
        EXPECT_EQ(outcome.written, text.size());
        EXPECT_EQ(outcome.received.size(), text.size());
        EXPECT_TRUE(outcome.received == text) << "bytes lost, doubled or out of order";
        EXPECT_GT(interruptions.load(), 10) << "the writer was hardly interrupted";
    }
}

}  // namespace
