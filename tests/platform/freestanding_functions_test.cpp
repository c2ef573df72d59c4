// The freestanding layer's own C functions against the C library's, on a
// table of inputs: the layer's sources are compiled for this test with
// every name given the prefix fs_ (see CMakeLists.txt), so both sit in one
// program.
#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <functional>
#include <poll.h>
#include <string>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "temp_folder.h"

extern "C" {
void* fs_memcpy(void* to, const void* from, unsigned long count);
void* fs_memmove(void* to, const void* from, unsigned long count);
void* fs_memset(void* to, int value, unsigned long count);
int fs_memcmp(const void* a, const void* b, unsigned long count);
unsigned long fs_strlen(const char* text);
char* fs_stpcpy(char* to, const char* from);
int* fs_errno_location(void);
char* fs_getenv(const char* name);
char** fs_environment;
int fs_open64(const char* path, int flags, ...);
int fs_close(int fd);
long fs_write(int fd, const void* data, unsigned long count);
int fs_fcntl64(int fd, int command, ...);
int fs_flock(int fd, int operation);
int fs_ftruncate64(int fd, long long length);
int fs_fstat64(int fd, void* status);
int fs_stat64(const char* path, void* status);
long fs_readlink(const char* path, char* buffer, unsigned long size);
int fs_poll(void* entries, unsigned long count, int timeout);
long fs_getdents64(int fd, void* entries, unsigned long size);
void* fs_mmap64(void* address, unsigned long length, int protection, int flags, int fd,
                long long offset);
int fs_munmap(void* address, unsigned long length);
long fs_SystemCallResult(long result);
}

namespace {

// memcmp promises only the sign of its result, so two correct versions may return different
// numbers, and only the signs can be compared.
int Sign(int value) { return (value > 0) - (value < 0); }

TEST(FreestandingFunctions, MemoryRoutines) {
    const std::string samples[] = {"", "a", "ab", "hello world", std::string(300, 'z') + "end"};
    for (const std::string& s : samples) {
        SCOPED_TRACE(s.size());
        // Blocks of none to a few bytes, and the whole sample to an odd address.
        for (std::size_t count : {std::size_t{0}, std::size_t{1}, std::size_t{3}, std::size_t{4},
                                  std::size_t{5}, std::size_t{8}, std::size_t{11}, s.size()}) {
            // Reading past the sample is avoided here: "ab" runs only with counts 0, 1 and its own
            // size 2.
            if (count > s.size()) continue;
            // One spare byte lies on each side of the largest copy. Because the whole vectors are
            // compared, a write just before or just after the block shows up.
            std::vector<char> ours(s.size() + 2, '#'), theirs(s.size() + 2, '#');
            EXPECT_EQ(fs_memcpy(ours.data() + 1, s.data(), count), ours.data() + 1);
            std::memcpy(theirs.data() + 1, s.data(), count);
            EXPECT_EQ(ours, theirs) << "memcpy " << count;
            // Only the low byte of the value counts, so 0x1A5 must fill with 0xA5. The fill starts
            // one byte before the copied block: with a count of 3 it covers indexes 0 to 2, and
            // the last copied byte at index 3 must survive.
            EXPECT_EQ(fs_memset(ours.data(), 0x1A5, count), ours.data());
            std::memset(theirs.data(), 0x1A5, count);
            EXPECT_EQ(ours, theirs) << "memset " << count;
        }
    }
}

TEST(FreestandingFunctions, MemmoveOverlappingBothWays) {
    const struct {
        int to, from, count;
    } rows[] = {{0, 0, 10}, {0, 1, 0}, {0, 1, 1},  {0, 1, 15}, {1, 0, 15}, {0, 5, 11},
                {5, 0, 11}, {3, 3, 7}, {10, 0, 6}, {0, 10, 6}, {15, 0, 1}};
    for (const auto& row : rows) {
        SCOPED_TRACE(::testing::Message() << row.to << " " << row.from << " " << row.count);
        char ours[16], theirs[16];
        for (int i = 0; i < 16; ++i) ours[i] = theirs[i] = static_cast<char>('a' + i);
        EXPECT_EQ(fs_memmove(ours + row.to, ours + row.from, row.count), ours + row.to);
        std::memmove(theirs + row.to, theirs + row.from, row.count);
        EXPECT_EQ(std::string(ours, 16), std::string(theirs, 16));
    }
}

TEST(FreestandingFunctions, ComparisonsGiveTheSignOfTheFirstDifference) {
    const struct {
        const char* a;
        const char* b;
        unsigned long count;
    } rows[] = {
        {"", "", 0},
        {"a", "b", 0},
        {"a", "b", 1},
        {"b", "a", 1},
        {"a", "a", 1},
        {"abc", "abd", 3},
        {"abd", "abc", 3},
        {"abc", "abd", 2},
        {"ab\x80", "ab\x7f", 3},
        {"ab\x7f", "ab\x80", 3},
        {"\xff", "\x01", 1},
        {"x\0a", "x\0b", 3},
        {"abc", "ab", 3},
        {"ab", "abc", 3},
        {"same", "same", 5},
        {"long", "lone", 100},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(::testing::Message() << row.a << " / " << row.b << " " << row.count);
        const unsigned long bytes = std::min<unsigned long>(row.count, 4);
        EXPECT_EQ(Sign(fs_memcmp(row.a, row.b, bytes)), Sign(std::memcmp(row.a, row.b, bytes)));
    }
}

TEST(FreestandingFunctions, TextRoutines) {
    const char* texts[] = {"", "a", "abcabc", "path/to\\file.bat", "\x80\xff"};
    for (const char* text : texts) {
        SCOPED_TRACE(text);
        EXPECT_EQ(fs_strlen(text), std::strlen(text));
        char ours[32] = {}, theirs[32] = {};
        // The last byte stays 0 and the others become '#'. All 32 bytes are compared afterwards,
        // so anything written behind the copied terminator is noticed. A new text must fit in 32
        // bytes with its terminator.
        std::memset(ours, '#', sizeof ours - 1);
        std::memset(theirs, '#', sizeof theirs - 1);
        // The result points at the copied terminator, not at the start: "abcabc" gives ours + 6.
        EXPECT_EQ(fs_stpcpy(ours, text), ours + std::strlen(text));
        stpcpy(theirs, text);
        EXPECT_EQ(std::string(ours, sizeof ours), std::string(theirs, sizeof theirs));
    }
}

TEST(FreestandingFunctions, Environment) {
    char a[] = "HOME=/home/x", b[] = "HOMEY=no", c[] = "WINEPREFIX=", d[] = "X=1=2";
    char* entries[] = {b, a, c, d, nullptr};
    fs_environment = entries;
    EXPECT_EQ(fs_getenv("HOME"), a + 5);
    EXPECT_EQ(fs_getenv("HOMEY"), b + 6);
    EXPECT_EQ(fs_getenv("HOM"), nullptr);
    EXPECT_EQ(fs_getenv("WINEPREFIX"), c + 11);
    EXPECT_EQ(fs_getenv("X"), d + 2);
    fs_environment = nullptr;
}

// The kernel's -4095 to -1 are error numbers; every other value is a result.
TEST(FreestandingFunctions, SystemCallResults) {
    const struct {
        long raw, result;
        int error;
    } rows[] = {{0, 0, 0},
                {1, 1, 0},
                {-1, -1, 1},
                {-2, -1, 2},
                {-4095, -1, 4095},
                {-4096, -4096, 0},
                {LONG_MIN, LONG_MIN, 0},
                {LONG_MAX, LONG_MAX, 0}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.raw);
        *fs_errno_location() = 0;
        EXPECT_EQ(fs_SystemCallResult(row.raw), row.result);
        EXPECT_EQ(*fs_errno_location(), row.error);
    }
}

// A failed call gives -1 and the error number, as the C library's does.
TEST(FreestandingFunctions, SystemCallsOnFiles) {
    PlatformTest::TempFolder folder;
    const std::string path = folder.path() + "/file";
    const int fd = fs_open64(path.c_str(), O_CREAT | O_WRONLY | O_TRUNC, 0640);
    ASSERT_GE(fd, 0);
    EXPECT_EQ(fs_write(fd, "abc", 3), 3);
    EXPECT_EQ(fs_write(fd, "", 0), 0);
    EXPECT_EQ(fs_fcntl64(fd, F_GETFD), 0);
    ASSERT_EQ(fcntl(fd, F_SETFD, FD_CLOEXEC), 0);
    EXPECT_EQ(fs_fcntl64(fd, F_GETFD), FD_CLOEXEC);
    EXPECT_EQ(fs_fcntl64(fd, F_SETFL, O_NONBLOCK), 0);
    EXPECT_EQ(fcntl(fd, F_GETFL) & O_NONBLOCK, O_NONBLOCK);
    EXPECT_EQ(fs_fcntl64(fd, F_SETFL, 0), 0);
    EXPECT_EQ(fcntl(fd, F_GETFL) & O_NONBLOCK, 0);
    const int copy = fs_fcntl64(fd, F_DUPFD, 40);
    EXPECT_GE(copy, 40);
    EXPECT_EQ(fcntl(copy, F_GETFL) & O_ACCMODE, O_WRONLY);
    close(copy);
    EXPECT_EQ(fs_flock(fd, LOCK_EX | LOCK_NB), 0);
    const long long beyond4GiB = (5LL << 30) + 7;
    EXPECT_EQ(fs_ftruncate64(fd, beyond4GiB), 0);
    struct stat ours, theirs;
    ASSERT_EQ(fs_fstat64(fd, &ours), 0);
    ASSERT_EQ(fstat(fd, &theirs), 0);
    EXPECT_EQ(ours.st_size, beyond4GiB);
    EXPECT_EQ(ours.st_ino, theirs.st_ino);
    EXPECT_EQ(ours.st_mode, theirs.st_mode);
    EXPECT_EQ(ours.st_mode & 0777, 0640u);
    ASSERT_EQ(fs_stat64(path.c_str(), &ours), 0);
    EXPECT_EQ(ours.st_ino, theirs.st_ino);
    EXPECT_EQ(fs_close(fd), 0);
    // A file larger than 2 GiB opens for writing, as an old konv.bat may be.
    const int large = fs_open64(path.c_str(), O_WRONLY);
    EXPECT_GE(large, 0);
    close(large);

    char target[64] = {};
    const std::string link = folder.path() + "/link";
    ASSERT_EQ(symlink("file", link.c_str()), 0);
    EXPECT_EQ(fs_readlink(link.c_str(), target, sizeof target), 4);
    EXPECT_EQ(std::string(target, 4), "file");
    EXPECT_EQ(fs_readlink(link.c_str(), target, 2), 2);

    const std::string missing = folder.path() + "/missing";
    const struct {
        const char* what;
        std::function<long()> call;
        int error;
    } failures[] = {
        {"close", [&] { return static_cast<long>(fs_close(fd)); }, EBADF},
        {"write", [&] { return fs_write(fd, "x", 1); }, EBADF},
        {"open", [&] { return static_cast<long>(fs_open64((missing + "/x").c_str(), O_RDONLY)); },
         ENOENT},
        {"stat", [&] { return static_cast<long>(fs_stat64(missing.c_str(), &ours)); }, ENOENT},
        {"fstat", [&] { return static_cast<long>(fs_fstat64(-1, &ours)); }, EBADF},
        {"fcntl", [&] { return static_cast<long>(fs_fcntl64(-1, F_GETFD)); }, EBADF},
        {"ftruncate", [&] { return static_cast<long>(fs_ftruncate64(-1, 0)); }, EBADF},
        {"flock", [&] { return static_cast<long>(fs_flock(-1, LOCK_EX)); }, EBADF},
        {"readlink", [&] { return fs_readlink(path.c_str(), target, sizeof target); }, EINVAL},
        {"poll", [&] { return static_cast<long>(fs_poll(nullptr, 1, 0)); }, EFAULT},
        {"getdents64", [&] { return fs_getdents64(-1, target, sizeof target); }, EBADF},
    };
    for (const auto& f : failures) {
        *fs_errno_location() = 0;
        EXPECT_EQ(f.call(), -1) << f.what;
        EXPECT_EQ(*fs_errno_location(), f.error) << f.what;
    }
    EXPECT_EQ(fs_write(1, nullptr, 0), 0);
}

// poll on a full pipe: with a timeout of 0 it finds no room at once; with
// no timeout it returns only when the reader has made room, 200 ms later.
TEST(FreestandingFunctions, PollWaitsUntilAFullPipeTakesBytes) {
    int ends[2];
    ASSERT_EQ(pipe(ends), 0);
    fcntl(ends[1], F_SETFL, O_NONBLOCK);
    const std::string page(4096, 'f');
    while (write(ends[1], page.data(), page.size()) > 0) {}
    pollfd entry = {ends[1], POLLOUT, 0};
    EXPECT_EQ(fs_poll(&entry, 1, 0), 0);
    EXPECT_EQ(entry.revents, 0);

    std::atomic<bool> emptied{false};
    std::thread reader([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        emptied = true;
        char buffer[4096];
        (void)!read(ends[0], buffer, sizeof buffer);
    });
    EXPECT_EQ(fs_poll(&entry, 1, -1), 1);
    EXPECT_TRUE(emptied) << "poll returned before there was room";
    EXPECT_EQ(entry.revents, POLLOUT);
    reader.join();
    close(ends[0]);
    close(ends[1]);
}

// The entries of a folder, as the C library's call lists them, read in
// pieces as small as one entry; then the end.
TEST(FreestandingFunctions, FolderEntries) {
    PlatformTest::TempFolder folder;
    for (const char* name : {"a", "bb", "Konv.Bat"})
        PlatformTest::WriteTextFile(folder.path() + "/" + name, "");
    std::vector<std::string> ours, theirs;
    for (const bool own : {true, false}) {
        const int fd = open(folder.path().c_str(), O_RDONLY | O_DIRECTORY);
        alignas(8) char entries[40];  // one entry of a short name, not two
        long got;
        while ((got = own ? fs_getdents64(fd, entries, sizeof entries)
                          : getdents64(fd, entries, sizeof entries)) > 0) {
            for (long at = 0; at < got; at += reinterpret_cast<dirent64*>(entries + at)->d_reclen)
                (own ? ours : theirs).push_back(reinterpret_cast<dirent64*>(entries + at)->d_name);
        }
        EXPECT_EQ(got, 0);
        close(fd);
    }
    EXPECT_EQ(ours, theirs);
    EXPECT_EQ(ours.size(), 5u);
}

// The heap's own pages: anonymous and writable.
TEST(FreestandingFunctions, MappingPages) {
    void* page =
        fs_mmap64(nullptr, 8192, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    ASSERT_NE(page, MAP_FAILED);
    static_cast<char*>(page)[8191] = 1;
    EXPECT_EQ(fs_munmap(page, 8192), 0);
}

}  // namespace
