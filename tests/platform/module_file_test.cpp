// GetModuleFileNameA: a full path of the program's file, however the
// program was started, under the Windows buffer rules. Each case starts a
// small program (module_file_probe) for real and reads what the call gave it.
#include <gtest/gtest.h>

#include <linux/seccomp.h>
#include <sys/syscall.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "platform/kernel32.h"
#include "system_call_filter.h"
#include "temp_folder.h"

namespace {

const std::string Probe = MODULE_FILE_PROBE;
constexpr size_t Margin = 8;  // bytes past the size that the probe writes back

enum class StartBy { Path, Descriptor };

struct Answer {
    DWORD result = 0;
    DWORD error = 0;
    std::string bytes;  // the buffer, up to Margin bytes past the size
    bool ran = false;
};

// Starts the probe from `folder` by the path `started` (absolute, or
// relative to `folder`), or by a descriptor open on that path (fexecve),
// with the system calls `refused` failing with ENOENT, and asks it for
// the path with a buffer of `size`.
Answer RunProbe(const std::string& folder, const std::string& started, StartBy by,
                std::vector<int> refused = {}, DWORD size = 4096) {
    int pipeEnds[2];
    if (pipe(pipeEnds) != 0) return {};
    const std::string sizeText = std::to_string(size);
    const pid_t child = fork();
    if (child == 0) {
        dup2(pipeEnds[1], 1);
        close(pipeEnds[0]);
        if (chdir(folder.c_str()) != 0) _exit(126);
        char* argv[] = {const_cast<char*>(started.c_str()), const_cast<char*>(sizeText.c_str()),
                        nullptr};
        const int fd = by == StartBy::Descriptor ? open(started.c_str(), O_RDONLY | O_CLOEXEC) : -1;
        for (int number : refused)
            if (!PlatformTest::FilterSystemCalls({number}, SECCOMP_RET_ERRNO | ENOENT)) _exit(125);
        if (by == StartBy::Descriptor)
            fexecve(fd, argv, environ);
        else
            execv(started.c_str(), argv);
        _exit(127);
    }
    close(pipeEnds[1]);
    std::string output;
    char chunk[4096];
    for (ssize_t got; (got = read(pipeEnds[0], chunk, sizeof chunk)) > 0;)
        output.append(chunk, got);
    close(pipeEnds[0]);
    int status = 0;
    Answer answer;
    if (child < 0 || waitpid(child, &status, 0) != child || !WIFEXITED(status) ||
        WEXITSTATUS(status) != 0)
        return answer;
    const size_t lineEnd = output.find('\n');
    if (lineEnd == std::string::npos) return answer;
    answer.result = static_cast<DWORD>(std::stoul(output.substr(0, lineEnd)));
    answer.error = static_cast<DWORD>(std::stoul(output.substr(output.find(' ') + 1)));
    answer.bytes = output.substr(lineEnd + 1);
    answer.ran = true;
    return answer;
}

std::string RealPath(const std::string& path) {
    char resolved[PATH_MAX];
    return realpath(path.c_str(), resolved) ? resolved : "";
}

std::string FolderOf(const std::string& path) { return path.substr(0, path.rfind('/')); }
std::string NameOf(const std::string& path) { return path.substr(path.rfind('/') + 1); }

// What a caller of a buffer of `size` must find when the full path is
// `path`: the whole path with its zero when both fit, otherwise as much as
// fits with a zero in the last place; never a byte written past the size.
void ExpectTheBufferRules(const Answer& answer, const std::string& path, DWORD size) {
    ASSERT_TRUE(answer.ran);
    ASSERT_EQ(answer.bytes.size(), size + Margin);
    const bool fits = path.size() < size;
    EXPECT_EQ(answer.result, fits ? path.size() : size);
    EXPECT_EQ(answer.error, static_cast<DWORD>(fits ? ERROR_SUCCESS : ERROR_INSUFFICIENT_BUFFER));
    if (size > 0) {
        const std::string text = answer.bytes.substr(0, answer.bytes.find('\0'));
        EXPECT_EQ(text, fits ? path : path.substr(0, size - 1));
        EXPECT_LT(answer.bytes.find('\0'), size);
    }
    EXPECT_EQ(answer.bytes.substr(size), std::string(Margin, 'X'));
}

class GetModuleFileNameAStarts : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_EQ(Probe[0], '/');
        ASSERT_EQ(symlink(Probe.c_str(), link.c_str()), 0);
    }

    PlatformTest::TempFolder scratch;
    const std::string folder = RealPath(scratch.path());
    const std::string link = folder + "/link";
    const std::string below = FolderOf(FolderOf(Probe));
    const std::string fromBelow = NameOf(FolderOf(Probe)) + "/" + NameOf(Probe);
};

// The path that exec was given, made full: a link's own path, the working
// directory's physical path in front of a relative one. Only a start by a
// descriptor, which exec knows by no name of the file, gives the link's
// target, the program file's resolved path.
TEST_F(GetModuleFileNameAStarts, GiveAFullPathOfTheProgramFile) {
    const struct {
        const char* what;
        std::string folder;
        std::string started;
        StartBy by;
        std::string expected;
    } rows[] = {
        {"by its absolute path", "/", Probe, StartBy::Path, Probe},
        {"by ./ and its name", FolderOf(Probe), "./" + NameOf(Probe), StartBy::Path,
         RealPath(FolderOf(Probe)) + "/" + NameOf(Probe)},
        {"by a path into a folder", below, fromBelow, StartBy::Path,
         RealPath(below) + "/" + fromBelow},
        {"by a relative path from the root", "/", Probe.substr(1), StartBy::Path, Probe},
        {"by a link's absolute path", "/", link, StartBy::Path, link},
        {"by ./link", folder, "./link", StartBy::Path, link},
        {"by a descriptor", "/", Probe, StartBy::Descriptor, RealPath(Probe)},
        {"by a descriptor of a link", folder, "link", StartBy::Descriptor, RealPath(Probe)},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        const Answer answer = RunProbe(row.folder, row.started, row.by);
        ExpectTheBufferRules(answer, row.expected, 4096);
    }
}

// Without a working directory to join a relative path to (one deeper than
// a path may be long), the link's target; without that as well (no /proc),
// a failure that leaves the buffer alone.
TEST_F(GetModuleFileNameAStarts, FallBackOnTheLinkAndFailWithoutIt) {
    Answer answer = RunProbe(folder, "./link", StartBy::Path, {SYS_getcwd});
    ExpectTheBufferRules(answer, RealPath(Probe), 4096);

    answer = RunProbe("/", Probe, StartBy::Descriptor, {SYS_readlink, SYS_readlinkat}, 16);
    ASSERT_TRUE(answer.ran);
    EXPECT_EQ(answer.result, 0u);
    EXPECT_EQ(answer.error, static_cast<DWORD>(ERROR_GEN_FAILURE));
    EXPECT_EQ(answer.bytes, std::string(16 + Margin, 'X'));
}

// The buffer rules hold wherever the buffer ends: in the working
// directory's part of a joined path, at the slash, in the name, at the end.
TEST_F(GetModuleFileNameAStarts, KeepTheBufferRulesWhereverTheBufferEnds) {
    const std::string joined = folder + "/link";
    const struct {
        const char* what;
        std::string started;
        std::string expected;
        StartBy by;
    } starts[] = {
        {"an absolute path", link, link, StartBy::Path},
        {"a relative path", "./link", joined, StartBy::Path},
        {"a descriptor", "link", RealPath(Probe), StartBy::Descriptor},
    };
    for (const auto& start : starts) {
        const DWORD full = static_cast<DWORD>(start.expected.size());
        const DWORD folderLength = static_cast<DWORD>(folder.size());
        const DWORD sizes[] = {full + 1, full, full - 2, folderLength + 1, folderLength, 5, 1, 0};
        for (DWORD size : sizes) {
            SCOPED_TRACE(std::string(start.what) + ", size " + std::to_string(size));
            ExpectTheBufferRules(RunProbe(folder, start.started, start.by, {}, size),
                                 start.expected, size);
        }
    }
}

TEST(GetModuleFileNameA, KnowsNoOtherModule) {
    char buffer[256];
    int other;
    EXPECT_EQ(GetModuleFileNameA(&other, buffer, sizeof buffer), 0u);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_MOD_NOT_FOUND));
}

}  // namespace
