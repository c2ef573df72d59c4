// CreateFileA and CloseHandle: drive names, create and truncate, the error
// codes of a failed open, the sharing rule, and what else than a file may
// stand at the name (a FIFO, a device).
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <grp.h>
#include <map>
#include <pwd.h>
#include <string>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "malloc_hook.h"
#include "platform/kernel32.h"
#include "platform/posix/handle_encoding.h"
#include "temp_folder.h"
#include "test_hooks.h"

namespace {

using PlatformTest::ReadFile;
using PlatformTest::WriteTextFile;

// The arguments with which the tool opens its batch file.
HANDLE OpenLikeTheTool(const std::string& name) {
    SECURITY_ATTRIBUTES attributes = {12, nullptr, TRUE};
    return CreateFileA(name.c_str(), GENERIC_WRITE, 0, &attributes, CREATE_ALWAYS,
                       FILE_ATTRIBUTE_NORMAL, nullptr);
}

void Write(HANDLE handle, const std::string& text) {
    DWORD written = 0;
    ASSERT_TRUE(WriteFile(handle, text.data(), static_cast<DWORD>(text.size()), &written, nullptr));
    ASSERT_EQ(written, text.size());
}

int LowestFreeDescriptor() {
    const int fd = open("/dev/null", O_RDONLY);
    close(fd);
    return fd;
}

class CreateFileTest : public ::testing::Test {
  protected:
    PlatformTest::WinePrefix prefix;
};

TEST_F(CreateFileTest, CreatesAndTruncatesUnderTheDriveFolders) {
    std::filesystem::create_directory(prefix.driveC() + "/dokwan");
    HANDLE handle = OpenLikeTheTool(R"(c:\dokwan\konv.bat)");
    ASSERT_NE(handle, INVALID_HANDLE_VALUE);
    ASSERT_NE(handle, nullptr);
    Write(handle, "a long first content");
    EXPECT_TRUE(CloseHandle(handle));
    EXPECT_EQ(ReadFile(prefix.driveC() + "/dokwan/konv.bat"), "a long first content");
    // Created for everyone to read and write, as far as the umask allows.
    const mode_t mask = umask(0);
    umask(mask);
    struct stat created;
    ASSERT_EQ(stat((prefix.driveC() + "/dokwan/konv.bat").c_str(), &created), 0);
    EXPECT_EQ(created.st_mode & 0777, 0666 & ~mask);

    handle = OpenLikeTheTool(R"(C:\dokwan\konv.bat)");
    ASSERT_NE(handle, INVALID_HANDLE_VALUE);
    EXPECT_EQ(ReadFile(prefix.driveC() + "/dokwan/konv.bat"), "");
    Write(handle, "short");
    CloseHandle(handle);
    EXPECT_EQ(ReadFile(prefix.driveC() + "/dokwan/konv.bat"), "short");

    PlatformTest::TempFolder elsewhere;
    std::filesystem::create_directory_symlink(elsewhere.path(), prefix.path() + "/dosdevices/q:");
    handle = OpenLikeTheTool(R"(Q:\other.txt)");
    ASSERT_NE(handle, INVALID_HANDLE_VALUE);
    CloseHandle(handle);
    EXPECT_TRUE(std::filesystem::exists(elsewhere.path() + "/other.txt"));
}

TEST_F(CreateFileTest, NameWithoutDriveIsRelativeToTheWorkingFolder) {
    std::string previous = std::filesystem::current_path().string();
    std::filesystem::create_directory(prefix.path() + "/sub");
    std::filesystem::current_path(prefix.path());
    HANDLE handle = OpenLikeTheTool(R"(sub\rel.txt)");
    std::filesystem::current_path(previous);
    ASSERT_NE(handle, INVALID_HANDLE_VALUE);
    CloseHandle(handle);
    EXPECT_TRUE(std::filesystem::exists(prefix.path() + "/sub/rel.txt"));
}

// A Unix socket bound at `path`; the descriptor keeps it listening.
int BindSocket(const std::string& path) {
    int fd = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address = {};
    address.sun_family = AF_UNIX;
    EXPECT_LT(path.size(), sizeof address.sun_path) << path;
    path.copy(address.sun_path, sizeof address.sun_path - 1);
    EXPECT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0) << path;
    return fd;
}

TEST_F(CreateFileTest, FailedOpensGiveTheWindowsCodes) {
    std::filesystem::create_directory(prefix.driveC() + "/folder");
    WriteTextFile(prefix.driveC() + "/plain", "x");
    ASSERT_EQ(mkfifo((prefix.driveC() + "/unread").c_str(), 0666), 0);
    int socket = BindSocket(prefix.driveC() + "/socket");
    // A regular file with content that must not shrink: its truncation fails.
    int sealed = memfd_create("sealed", MFD_ALLOW_SEALING);
    ASSERT_EQ(write(sealed, "kept", 4), 4);
    ASSERT_EQ(fcntl(sealed, F_ADD_SEALS, F_SEAL_SHRINK), 0);
    const struct {
        std::string name;
        DWORD error;
    } rows[] = {
        {R"(c:\missing\konv.bat)", ERROR_PATH_NOT_FOUND},
        {R"(c:\plain\konv.bat)", ERROR_PATH_NOT_FOUND},  // a file where a folder should be
        {R"(c:\folder)", ERROR_ACCESS_DENIED},           // a folder of that name
        {R"(x:\konv.bat)", ERROR_PATH_NOT_FOUND},        // a drive that is not there
        {"c:\\" + std::string(300, 'n'), ERROR_FILENAME_EXCED_RANGE},
        {"", ERROR_PATH_NOT_FOUND},
        {R"(c:\unread)", ERROR_PIPE_NOT_CONNECTED},  // a FIFO that nobody reads: at once, no wait
        {R"(c:\socket)", ERROR_NOT_READY},           // refused like the FIFO, but no pipe
        {"/proc/self/fd/" + std::to_string(sealed), ERROR_ACCESS_DENIED},
    };
    alarm(10);  // an open that waits for the FIFO's reader ends the tests instead of hanging them
    for (const auto& row : rows) {
        SetLastError(0);
        const int lowestFreeBefore = LowestFreeDescriptor();
        EXPECT_EQ(OpenLikeTheTool(row.name), INVALID_HANDLE_VALUE) << row.name;
        EXPECT_EQ(GetLastError(), row.error) << row.name;
        EXPECT_EQ(LowestFreeDescriptor(), lowestFreeBefore)
            << row.name << ": the failed open keeps no descriptor";
    }
    alarm(0);
    close(socket);
    char content[8] = {};
    EXPECT_EQ(pread(sealed, content, sizeof content, 0), 4);
    EXPECT_STREQ(content, "kept");
    close(sealed);
}

// Every entry under `folder`, with a file's content (a folder's is "/").
std::map<std::string, std::string> Tree(const std::string& folder) {
    std::map<std::string, std::string> tree;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
        const std::string path = entry.path().string();
        tree[path.substr(folder.size())] = entry.is_directory() ? "/" : ReadFile(path);
    }
    return tree;
}

// A folder that has to be listed to find the name and that the user may
// not read ends the open with Access denied and creates nothing, be it the
// file's folder or the folder's; the name as written needs no listing. Run
// as the folders' owner without the right to read them (mode 0311): as
// root, whom no mode stops, in a child that has become the user nobody.
TEST_F(CreateFileTest, AFolderThatMayNotBeListedIsAccessDenied) {
    const passwd* user = getpwnam("nobody");
    const bool root = geteuid() == 0;
    if (root && !user) GTEST_SKIP() << "there is no user nobody to run as";
    const std::string drive = prefix.driveC();
    const struct {
        const char* what;
        std::vector<std::string> made;  // files with "old" in them; a '/' at the end: a folder
        std::string unreadable;         // the folder of mode 0311
        DWORD error;                    // 0: opened
    } rows[] = {
        {"the file's folder, with the file in another case",
         {"dokwan/KONV.BAT"},
         "/dokwan",
         ERROR_ACCESS_DENIED},
        {"the file's folder, empty", {"dokwan/"}, "/dokwan", ERROR_ACCESS_DENIED},
        {"the folder's folder", {"Dokwan/"}, "", ERROR_ACCESS_DENIED},
        {"a folder found in another case", {"Dokwan/KONV.BAT"}, "/Dokwan", ERROR_ACCESS_DENIED},
        {"the name as written", {"dokwan/konv.bat"}, "/dokwan", 0},
        {"the name as written, in a folder found in another case",
         {"Dokwan/konv.bat"},
         "/Dokwan",
         0},
    };
    chmod(prefix.path().c_str(), 0755);
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        std::filesystem::remove_all(drive);
        std::filesystem::create_directory(drive);
        for (const std::string& made : row.made) {
            std::filesystem::create_directories(
                std::filesystem::path(drive + "/" + made).parent_path());
            if (made.back() != '/') WriteTextFile(drive + "/" + made, "old");
        }
        if (root) {
            for (const auto& entry : std::filesystem::recursive_directory_iterator(drive))
                ASSERT_EQ(lchown(entry.path().c_str(), user->pw_uid, user->pw_gid), 0);
            ASSERT_EQ(chown(drive.c_str(), user->pw_uid, user->pw_gid), 0);
        }
        const std::map<std::string, std::string> before = Tree(drive);
        chmod((drive + row.unreadable).c_str(), 0311);
        const pid_t child = fork();
        if (child == 0) {
            if (root && (setgroups(0, nullptr) != 0 || setgid(user->pw_gid) != 0 ||
                         setuid(user->pw_uid) != 0))
                _exit(100);
            const HANDLE handle = OpenLikeTheTool(R"(c:\dokwan\konv.bat)");
            _exit(handle == INVALID_HANDLE_VALUE ? static_cast<int>(GetLastError()) : 0);
        }
        int status = 0;
        waitpid(child, &status, 0);
        chmod((drive + row.unreadable).c_str(), 0755);
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(static_cast<DWORD>(WEXITSTATUS(status)), row.error);
        std::map<std::string, std::string> expected = before;
        for (auto& [name, content] : expected) {
            if (row.error == 0 && name.size() > 9 && name.substr(name.size() - 9) == "/konv.bat")
                content = "";  // opened, so truncated
        }
        EXPECT_EQ(Tree(drive), expected);
    }
}

// The host path is made for the open and given back after it, whether the
// open succeeds or fails; without memory for it the open fails at once.
TEST_F(CreateFileTest, TheOpenKeepsNoMemoryAndFailsWithoutIt) {
    const long before = PlatformTest::LiveMallocBlocks();
    HANDLE handle = OpenLikeTheTool(R"(c:\konv.bat)");
    ASSERT_NE(handle, INVALID_HANDLE_VALUE);
    EXPECT_TRUE(CloseHandle(handle));
    EXPECT_EQ(OpenLikeTheTool(R"(c:\missing\konv.bat)"), INVALID_HANDLE_VALUE);
    EXPECT_EQ(PlatformTest::LiveMallocBlocks(), before);

    std::filesystem::remove(prefix.driveC() + "/konv.bat");
    SetLastError(0);
    PlatformTest::FailMalloc(true);
    handle = OpenLikeTheTool(R"(c:\konv.bat)");
    PlatformTest::FailMalloc(false);
    EXPECT_EQ(handle, INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NOT_ENOUGH_MEMORY));
    EXPECT_FALSE(std::filesystem::exists(prefix.driveC() + "/konv.bat"));
}

TEST_F(CreateFileTest, SecondOpenIsASharingViolationAndLeavesTheContent) {
    const std::string path = prefix.driveC() + "/held.txt";
    HANDLE holder = OpenLikeTheTool(R"(c:\held.txt)");
    ASSERT_NE(holder, INVALID_HANDLE_VALUE);
    Write(holder, "first run");

    const int lowestFreeBefore = LowestFreeDescriptor();
    EXPECT_EQ(OpenLikeTheTool(R"(c:\held.txt)"), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SHARING_VIOLATION));
    EXPECT_EQ(ReadFile(path), "first run");
    EXPECT_EQ(LowestFreeDescriptor(), lowestFreeBefore) << "the refused open keeps its descriptor";

    // Another process meets the same lock.
    pid_t child = fork();
    if (child == 0) {
        HANDLE second = OpenLikeTheTool(R"(c:\held.txt)");
        _exit(second == INVALID_HANDLE_VALUE ? static_cast<int>(GetLastError()) : 0);
    }
    int status = 0;
    waitpid(child, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), ERROR_SHARING_VIOLATION);
    EXPECT_EQ(ReadFile(path), "first run");

    CloseHandle(holder);
    HANDLE next = OpenLikeTheTool(R"(c:\held.txt)");
    ASSERT_NE(next, INVALID_HANDLE_VALUE);
    CloseHandle(next);
    EXPECT_EQ(ReadFile(path), "");
}

TEST_F(CreateFileTest, FileHandlesNeverTakeAStandardDescriptor) {
    // The open's own descriptor would be 0 (for a new file, whose folder the
    // lookup in other cases opens as 0 too, then for the file that the first
    // child made), then 2. A stale ENOENT from before does not send an open
    // that succeeded on to the lookup.
    std::filesystem::create_directory(prefix.driveC() + "/sub");
    for (const std::vector<int>& closed :
         {std::vector<int>{0, 2}, std::vector<int>{0, 2}, std::vector<int>{2}}) {
        EXPECT_EXIT(
            {
                for (int fd : closed) close(fd);
                errno = ENOENT;
                HANDLE handle = OpenLikeTheTool(R"(c:\sub\fd.txt)");
                int fd = DescriptorFromHandle(handle);
                // Moved, not copied, and still inheritable.
                bool lowOnesClosed = true;
                for (int low : closed) lowOnesClosed = lowOnesClosed && fcntl(low, F_GETFD) == -1;
                bool inheritable = (fcntl(fd, F_GETFD) & FD_CLOEXEC) == 0;
                _exit(handle != INVALID_HANDLE_VALUE && fd >= 3 && lowOnesClosed && inheritable
                          ? 0
                          : 1);
            },
            ::testing::ExitedWithCode(0), "")
            << closed.size();
    }
}

// Out of descriptors above the standard ones, the open that took 0 is
// undone and the call fails as Windows does without a handle left.
TEST_F(CreateFileTest, WithNoDescriptorAboveTheStandardOnesTheOpenFails) {
    EXPECT_EXIT(
        {
            rlimit few;
            few.rlim_cur = few.rlim_max = 16;
            setrlimit(RLIMIT_NOFILE, &few);
            while (open("/dev/null", O_RDONLY) >= 0) {}
            close(0);
            HANDLE handle = OpenLikeTheTool(R"(c:\full.txt)");
            bool failed =
                handle == INVALID_HANDLE_VALUE && GetLastError() == ERROR_TOO_MANY_OPEN_FILES;
            _exit(failed && fcntl(0, F_GETFD) == -1 ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

TEST_F(CreateFileTest, HandleIsInheritable) {
    HANDLE handle = OpenLikeTheTool(R"(c:\inherit.txt)");
    ASSERT_NE(handle, INVALID_HANDLE_VALUE);
    EXPECT_EQ(fcntl(DescriptorFromHandle(handle), F_GETFD) & FD_CLOEXEC, 0);
    CloseHandle(handle);
}

// A FIFO with a reader and a device open as a file does, and are written
// with blocking writes: what CreateFileA left of its non-blocking open is
// only in a regular file, where it changes nothing.
TEST_F(CreateFileTest, FifoWithAReaderAndADeviceOpenForBlockingWrites) {
    const std::string fifo = prefix.driveC() + "/read";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0666), 0);
    int reader = open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    const struct {
        const char* name;
        DWORD type;
    } rows[] = {
        {R"(c:\read)", FILE_TYPE_PIPE},
        // A device that others may use at the same time: no lock is taken
        // on it, nor does one held elsewhere stand in the way.
        {"/dev/zero", FILE_TYPE_CHAR},
    };
    for (const auto& row : rows) {
        HANDLE handle = OpenLikeTheTool(row.name);
        ASSERT_NE(handle, INVALID_HANDLE_VALUE) << row.name;
        EXPECT_EQ(GetFileType(handle), row.type) << row.name;
        EXPECT_EQ(fcntl(DescriptorFromHandle(handle), F_GETFL) & O_NONBLOCK, 0) << row.name;
        Write(handle, "line");
        EXPECT_TRUE(CloseHandle(handle)) << row.name;
    }
    char received[8] = {};
    EXPECT_EQ(read(reader, received, sizeof received), 4);
    EXPECT_STREQ(received, "line");
    close(reader);
}

// A device is not locked: the open succeeds under a lock that another
// open holds on it, and leaves none of its own. A terminal of the test's
// own, which no other process locks.
TEST_F(CreateFileTest, ADeviceIsNotLocked) {
    const int master = posix_openpt(O_RDWR | O_NOCTTY);
    ASSERT_GE(master, 0);
    ASSERT_EQ(grantpt(master), 0);
    ASSERT_EQ(unlockpt(master), 0);
    const std::string terminal = ptsname(master);
    const int other = open(terminal.c_str(), O_RDWR | O_NOCTTY);
    ASSERT_EQ(flock(other, LOCK_EX | LOCK_NB), 0);
    HANDLE handle = OpenLikeTheTool(terminal);
    ASSERT_NE(handle, INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetFileType(handle), static_cast<DWORD>(FILE_TYPE_CHAR));
    ASSERT_EQ(flock(other, LOCK_UN), 0);
    const int third = open(terminal.c_str(), O_RDWR | O_NOCTTY);
    EXPECT_EQ(flock(third, LOCK_EX | LOCK_NB), 0);
    for (int fd : {third, other, master}) close(fd);
    CloseHandle(handle);
}

// A regular file is locked by its open until its close, and is a disk file.
TEST_F(CreateFileTest, AFileIsADiskFileLockedUntilItsClose) {
    HANDLE handle = OpenLikeTheTool(R"(c:\locked.txt)");
    ASSERT_NE(handle, INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetFileType(handle), static_cast<DWORD>(FILE_TYPE_DISK));
    const int other = open((prefix.driveC() + "/locked.txt").c_str(), O_RDONLY);
    EXPECT_EQ(flock(other, LOCK_SH | LOCK_NB), -1);
    CloseHandle(handle);
    EXPECT_EQ(flock(other, LOCK_SH | LOCK_NB), 0);
    close(other);
}

TEST_F(CreateFileTest, InjectedErrorTouchesNoFile) {
    PlatformFailCreateFile(ERROR_NOT_READY);
    HANDLE handle = OpenLikeTheTool(R"(c:\never.txt)");
    DWORD error = GetLastError();
    PlatformFailCreateFile(0);
    EXPECT_EQ(handle, INVALID_HANDLE_VALUE);
    EXPECT_EQ(error, static_cast<DWORD>(ERROR_NOT_READY));
    EXPECT_FALSE(std::filesystem::exists(prefix.driveC() + "/never.txt"));
}

}  // namespace
