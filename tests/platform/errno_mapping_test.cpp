// The Windows code that GetLastError gives after an open that the system
// refuses, made for real: the code is what the tool's failure report names.
// These are the refusals that no other test makes; files_test.cpp causes a
// missing folder, a file in a folder's place, a folder at the name, a name
// too long, a FIFO or socket without a reader and a truncation that is not
// allowed, and write_file_test.cpp a full device, a broken pipe, a size
// limit and a handle that is closed or not open for writing.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <filesystem>
#include <grp.h>
#include <new>
#include <sched.h>
#include <string>
#include <sys/mman.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/kernel32.h"
#include "temp_folder.h"

namespace {

// What the open in the child gave.
struct Outcome {
    bool made;  // false: the surroundings could not be made here
    bool opened;
    DWORD error;
};

// Runs `enter` and then the tool's open of c:\dokwan\konv.bat in a child
// process, whose limits, user and mounts stay its own.
Outcome OpenInChild(bool (*enter)(const std::string& dokwan), const std::string& dokwan) {
    void* shared =
        mmap(nullptr, sizeof(Outcome), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
    EXPECT_NE(shared, MAP_FAILED);
    auto* outcome = new (shared) Outcome{false, false, 0};
    const pid_t child = fork();
    if (child == 0) {
        if (enter(dokwan)) {
            outcome->made = true;
            SECURITY_ATTRIBUTES attributes = {12, nullptr, TRUE};
            SetLastError(0);
            outcome->opened =
                CreateFileA(R"(c:\dokwan\konv.bat)", GENERIC_WRITE, 0, &attributes, CREATE_ALWAYS,
                            FILE_ATTRIBUTE_NORMAL, nullptr) != INVALID_HANDLE_VALUE;
            outcome->error = GetLastError();
        }
        _exit(0);
    }
    int status = 0;
    EXPECT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    const Outcome result = *outcome;
    munmap(shared, sizeof(Outcome));
    return result;
}

// A user who may not write the file: root would be let through.
bool AsAnotherUser(const std::string&) {
    if (geteuid() != 0) return true;
    return setgroups(0, nullptr) == 0 && setgid(65534) == 0 && setuid(65534) == 0;
}

// Every descriptor taken.
bool WithNoDescriptorLeft(const std::string&) {
    const rlimit few = {16, 16};
    if (setrlimit(RLIMIT_NOFILE, &few) != 0) return false;
    while (open("/dev/null", O_RDONLY) >= 0) {}
    return true;
}

bool AsItIs(const std::string&) { return true; }

// The folder on a small file system of its own, mounted read-only with the
// file already on it, in a mount namespace of the child's own (a user
// namespace too where the child is not root).
bool OnAReadOnlyFileSystem(const std::string& dokwan) {
    if (unshare(geteuid() == 0 ? CLONE_NEWNS : CLONE_NEWUSER | CLONE_NEWNS) != 0) return false;
    if (mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) return false;
    if (mount("tmpfs", dokwan.c_str(), "tmpfs", 0, "size=16k") != 0) return false;
    PlatformTest::WriteTextFile(dokwan + "/konv.bat", "old");
    return mount(nullptr, dokwan.c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr) == 0;
}

class RefusedOpen : public ::testing::Test {
  protected:
    void SetUp() override {
        // Open to every user, so that one without rights of their own
        // reaches the file.
        std::filesystem::create_directory(dokwan);
        for (const std::string& folder : {prefix.path(), prefix.driveC(), dokwan})
            chmod(folder.c_str(), 0755);
    }

    PlatformTest::WinePrefix prefix;
    const std::string dokwan = prefix.driveC() + "/dokwan";
};

TEST_F(RefusedOpen, EachRefusalGivesItsWindowsCode) {
    const struct {
        const char* what;
        const char* content;  // of konv.bat, or nullptr for a link to itself
        mode_t mode;
        bool (*enter)(const std::string&);
        DWORD error;
    } rows[] = {
        {"a file that the user may not write", "old", 0444, AsAnotherUser, ERROR_ACCESS_DENIED},
        {"no descriptor left", "old", 0644, WithNoDescriptorLeft, ERROR_TOO_MANY_OPEN_FILES},
        {"a link that leads to itself", nullptr, 0, AsItIs, ERROR_CANT_RESOLVE_FILENAME},
    };
    const std::string file = dokwan + "/konv.bat";
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        std::filesystem::remove(file);
        if (row.content != nullptr) {
            PlatformTest::WriteTextFile(file, row.content);
            chmod(file.c_str(), row.mode);
        } else {
            ASSERT_EQ(symlink("konv.bat", file.c_str()), 0);
        }
        const Outcome outcome = OpenInChild(row.enter, dokwan);
        ASSERT_TRUE(outcome.made);
        EXPECT_FALSE(outcome.opened);
        EXPECT_EQ(outcome.error, row.error);
        if (row.content != nullptr) {
            EXPECT_EQ(PlatformTest::ReadFile(file), row.content);
        }
    }
}

// A write-protected medium, which the tool reports as run-time error 150.
TEST_F(RefusedOpen, AReadOnlyFileSystemIsAWriteProtectedMedium) {
    const Outcome outcome = OpenInChild(OnAReadOnlyFileSystem, dokwan);
    if (!outcome.made) GTEST_SKIP() << "no mount namespace here to mount a read-only file system";
    EXPECT_FALSE(outcome.opened);
    EXPECT_EQ(outcome.error, static_cast<DWORD>(ERROR_WRITE_PROTECT));
}

}  // namespace
