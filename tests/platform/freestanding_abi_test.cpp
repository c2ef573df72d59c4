// The records that the freestanding build's system-call functions pass to
// the kernel as they are, or translate, must have the layout the POSIX layer
// is compiled with: checked here against the C library's own headers.
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>

#include <cstddef>

namespace {

// sigaction: handler, a 1024-bit mask, flags, restorer.
static_assert(offsetof(struct sigaction, sa_mask) == 4, "sigaction mask");
static_assert(sizeof(sigset_t) == 128, "sigset_t");
static_assert(offsetof(struct sigaction, sa_flags) == 132, "sigaction flags");
static_assert(offsetof(struct sigaction, sa_restorer) == 136, "sigaction restorer");

// stat64 and stack_t go to the kernel unchanged.
static_assert(sizeof(struct stat) == 96, "stat64 size");
static_assert(offsetof(struct stat, st_mode) == 16, "stat64 mode");
static_assert(offsetof(struct stat, st_size) == 44, "stat64 size field");
static_assert(offsetof(stack_t, ss_flags) == 4 && offsetof(stack_t, ss_size) == 8, "stack_t");
static_assert(sizeof(pollfd) == 8, "pollfd");

}  // namespace
