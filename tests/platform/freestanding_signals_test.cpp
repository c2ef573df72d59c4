// The freestanding build's signal functions against the C library's: each
// side reads back what the other set, so a mask bit, a flag or a restorer
// that the layer gets wrong shows here. Compiled with the prefix fs_ (see
// CMakeLists.txt).
#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <string>

extern "C" {
int fs_sigemptyset(sigset_t* set);
int fs_sigaddset(sigset_t* set, int signal);
int fs_sigaction(int signal, const struct sigaction* action, struct sigaction* previous);
int fs_sigprocmask(int how, const sigset_t* set, sigset_t* previous);
int fs_sigaltstack(const stack_t* stack, stack_t* previous);
int fs_raise(int signal);
int* fs_errno_location(void);
}

namespace {

// SA_RESTORER, which the C library's headers do not give.
constexpr int RestorerFlag = 0x04000000;

// The part of a set that reaches the kernel: its first 64 signals.
std::string Bytes(const sigset_t& set) {
    return std::string(reinterpret_cast<const char*>(&set), 8);
}

TEST(FreestandingSignals, SetsAsTheCLibraryMakesThem) {
    sigset_t ours, theirs;
    std::memset(&ours, 0xFF, sizeof ours);
    std::memset(&theirs, 0xFF, sizeof theirs);
    EXPECT_EQ(fs_sigemptyset(&ours), 0);
    sigemptyset(&theirs);
    EXPECT_EQ(Bytes(ours), Bytes(theirs));
    // The C library keeps 32 and 33 for itself.
    for (int signal : {1, 2, 13, 25, 31, 34, 40, 63, 64}) {
        EXPECT_EQ(fs_sigaddset(&ours, signal), 0) << signal;
        sigaddset(&theirs, signal);
    }
    EXPECT_EQ(Bytes(ours), Bytes(theirs));
}

volatile sig_atomic_t handled;
volatile sig_atomic_t maskedInHandler;

void OnSignal(int signal, siginfo_t* info, void*) {
    sigset_t now;
    sigprocmask(SIG_BLOCK, nullptr, &now);
    handled = signal == SIGUSR1 && info->si_signo == SIGUSR1;
    maskedInHandler =
        sigismember(&now, SIGUSR2) && sigismember(&now, 40) && !sigismember(&now, SIGTERM);
}

// An action installed by the layer as the fault handler's is: read back by
// the C library, taken and returned from with its mask in force; then the
// default again.
TEST(FreestandingSignals, AnActionAsTheCLibrarySeesIt) {
    struct sigaction action;
    std::memset(&action, 0, sizeof action);
    action.sa_sigaction = OnSignal;
    action.sa_flags = SA_SIGINFO | SA_ONSTACK;
    fs_sigemptyset(&action.sa_mask);
    fs_sigaddset(&action.sa_mask, SIGUSR2);
    fs_sigaddset(&action.sa_mask, 40);
    ASSERT_EQ(fs_sigaction(SIGUSR1, &action, nullptr), 0);

    struct sigaction seen;
    ASSERT_EQ(sigaction(SIGUSR1, nullptr, &seen), 0);
    EXPECT_EQ(seen.sa_sigaction, OnSignal);
    EXPECT_EQ(seen.sa_flags & (SA_SIGINFO | SA_ONSTACK), SA_SIGINFO | SA_ONSTACK);
    // The handler returns through a restorer of the layer's own: a kernel
    // without the 32-bit vDSO has none to offer.
    EXPECT_EQ(seen.sa_flags & RestorerFlag, RestorerFlag);
    EXPECT_NE(seen.sa_restorer, nullptr);

    handled = 0;
    maskedInHandler = 0;
    EXPECT_EQ(fs_raise(SIGUSR1), 0);
    EXPECT_TRUE(handled);
    EXPECT_TRUE(maskedInHandler);

    struct sigaction standard;
    std::memset(&standard, 0, sizeof standard);
    standard.sa_handler = SIG_DFL;
    EXPECT_EQ(fs_sigaction(SIGUSR1, &standard, nullptr), 0);
    ASSERT_EQ(sigaction(SIGUSR1, nullptr, &seen), 0);
    EXPECT_EQ(seen.sa_handler, SIG_DFL);
}

// What the layer never asks for, a handler without the fault's details or
// the action before, is refused rather than done wrong, and changes nothing.
TEST(FreestandingSignals, RefusesAPreviousActionAndAHandlerWithoutInfo) {
    struct sigaction action, previous;
    std::memset(&action, 0, sizeof action);
    action.sa_handler = [](int) {};
    *fs_errno_location() = 0;
    EXPECT_EQ(fs_sigaction(SIGUSR2, &action, nullptr), -1);
    EXPECT_EQ(*fs_errno_location(), EINVAL);
    action.sa_handler = SIG_DFL;
    *fs_errno_location() = 0;
    EXPECT_EQ(fs_sigaction(SIGUSR2, &action, &previous), -1);
    EXPECT_EQ(*fs_errno_location(), EINVAL);
    struct sigaction seen;
    ASSERT_EQ(sigaction(SIGUSR2, nullptr, &seen), 0);
    EXPECT_EQ(seen.sa_handler, SIG_DFL);
}

TEST(FreestandingSignals, MaskAndAlternateStackAsTheCLibrarySeesThem) {
    sigset_t before, blocked, seen;
    sigprocmask(SIG_SETMASK, nullptr, &before);
    fs_sigemptyset(&blocked);
    fs_sigaddset(&blocked, SIGPIPE);
    fs_sigaddset(&blocked, SIGXFSZ);
    ASSERT_EQ(fs_sigprocmask(SIG_BLOCK, &blocked, nullptr), 0);
    sigprocmask(SIG_SETMASK, nullptr, &seen);
    EXPECT_TRUE(sigismember(&seen, SIGPIPE));
    EXPECT_TRUE(sigismember(&seen, SIGXFSZ));
    EXPECT_FALSE(sigismember(&seen, SIGTERM));
    sigprocmask(SIG_SETMASK, &before, nullptr);

    static char memory[64 * 1024];
    stack_t stack = {memory, 0, sizeof memory}, old, now;
    ASSERT_EQ(sigaltstack(nullptr, &old), 0);
    ASSERT_EQ(fs_sigaltstack(&stack, nullptr), 0);
    ASSERT_EQ(sigaltstack(nullptr, &now), 0);
    EXPECT_EQ(now.ss_sp, memory);
    EXPECT_EQ(now.ss_size, sizeof memory);
    sigaltstack(&old, nullptr);
}

}  // namespace
