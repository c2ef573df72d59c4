// Splitting exact command lines, as the platform hands them over.
#include "runtime/argument_list.h"

#include <gtest/gtest.h>

#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "own_program.h"
#include "report_to_standard_error.h"
#include "runtime/memory_manager.h"
#include "short_text_bytes.h"
#include "test_hooks.h"

namespace {

void Split(const std::string& commandLine) {
    InitialiseMemoryManager();
    PlatformSetCommandLine(commandLine.c_str());
    SplitCommandLine();
    PlatformSetCommandLine(nullptr);
}

// In the notation of the cases: D a double quote, S a single quote, _ a blank, T a tab.
std::string Line(std::string notation) {
    for (char& c : notation) {
        if (c == 'D')
            c = '"';
        else if (c == 'S')
            c = '\'';
        else if (c == '_')
            c = ' ';
        else if (c == 'T')
            c = '\t';
    }
    return notation;
}

TEST(SplitCommandLine, QuotingRules) {
    struct Case {
        std::string line;  // in the notation above unless raw
        int32_t count;
        std::vector<std::string> arguments;
        bool raw = false;
    } cases[] = {
        {"prog_210.0000_297.0000", 2, {"210.0000", "297.0000"}},
        {"prog__210.0000T297.0000__", 2, {"210.0000", "297.0000"}},
        {"DC:\\my_tools\\prog.exeD_a_b", 2, {"a", "b"}},
        {"C:\\my_tools\\prog.exe_a_b", 3, {"tools\\prog.exe", "a", "b"}},
        {"prog_Da_bD_c", 2, {"a b", "c"}},
        {"prog_Sa_bS_c", 2, {"a b", "c"}},
        {"prog_abDc_dDe", 1, {"abc de"}},
        {"prog_Dabc_def", 1, {"abc def"}},
        {"prog_Dabc_", 1, {"abc "}},
        {"prog_DD_x", 2, {"", "x"}},
        {"prog_SS_x", 2, {"", "x"}},
        {"prog_D", 1, {""}},
        {"prog_aDDb", 1, {"ab"}},
        {"prog_DaDDbD", 1, {"ab"}},
        {"prog_DDDa_bD", 1, {"a b"}},
        {"prog_DitSsD", 1, {"it's"}},
        {"prog_Ssay_DhiDS", 1, {"say \"hi\""}},
        {"prog_a\\Db_cD", 1, {"a\\b c"}},
        {"prog_itSSs", 1, {"its"}},
        {"prog_itSs_x", 1, {"its x"}},
        {"prog a\nb", 2, {"a", "b"}, true},
        {"prog a\rb\x01"
         "c\x1f"
         "d",
         4,
         {"a", "b", "c", "d"},
         true},
        {"prog \"a\tb\nc\"", 1, {"a\tb\nc"}, true},
        {"prog \x80\xff\xa0 x\x7f", 2, {"\x80\xff\xa0", "x\x7f"}, true},
        {"prog", 0, {}},
        {"", -1, {}},
        {"___", -1, {}},
        {"\t\r\n", -1, {}, true},
    };
    for (const Case& c : cases) {
        const std::string line = c.raw ? c.line : Line(c.line);
        SCOPED_TRACE("command line [" + line + "]");
        Split(line);
        ASSERT_EQ(ArgumentCount(), c.count);
        for (size_t i = 0; i < c.arguments.size(); ++i) {
            EXPECT_EQ(Bytes(ArgumentText(static_cast<int32_t>(i + 1))), c.arguments[i])
                << "argument " << i + 1;
        }
    }
}

TEST(SplitCommandLine, ArgumentZeroIsTheProgramFile) {
    char path[256] = {};
    GetModuleFileNameA(nullptr, path, 255);
    Split("whatever-name a");
    EXPECT_EQ(Bytes(ArgumentText(0)), path);
    EXPECT_EQ(path[0], '/');
    Split("");
    EXPECT_EQ(Bytes(ArgumentText(0)), "");
    // A path that cannot be had is the empty entry 0.
    PlatformFailGetModuleFileName(true);
    Split("whatever-name a");
    PlatformFailGetModuleFileName(false);
    EXPECT_EQ(Bytes(ArgumentText(0)), "");
    EXPECT_EQ(Bytes(ArgumentText(1)), "a");
}

// Start-up's split when the platform has no line to give, with the
// run-time error report on standard error.
[[noreturn]] void SplitWithoutALine() {
    InitialiseMemoryManager();
    EndRunsWithReportsOnStandardError();
    PlatformFailCommandLine(true);
    SplitCommandLine();
    std::fprintf(stderr, "split, %d arguments", static_cast<int>(ArgumentCount()));
    _exit(0);
}

// No line at all (the Linux layer without the memory to join the process's
// arguments) is running out of memory while the list is built, never a
// line without arguments, which the driver would take for a usage run.
TEST(SplitCommandLineDeathTest, NoLineAtAllIsRunningOutOfMemory) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(SplitWithoutALine(), ::testing::ExitedWithCode(203),
                "^Runtime error 203 at 0x[0-9A-F]{8}\r\n  0x[0-9A-F]{8}\r\n");
}

using PlatformTest::OwnProgramPath;

constexpr char ChildVariable[] = "ARGUMENT_LIST_TEST_CHILD";

// Argument 0 is the program file's full path however the program was
// started; a path too long for the buffer is cut to 254 bytes, its zero
// within the buffer. The test runs a copy of this program from the folders
// below and checks itself there.
TEST(SplitCommandLine, ArgumentZeroIsTheProgramFileCutInsideItsBuffer) {
    if (std::getenv(ChildVariable) != nullptr) {
        Split("prog a");
        EXPECT_EQ(Bytes(ArgumentText(0)), OwnProgramPath().substr(0, 254));
        EXPECT_EQ(ArgumentText(0).length, std::min<std::size_t>(OwnProgramPath().size(), 254));
        return;
    }
    const std::string self = OwnProgramPath();
    const std::string name = self.substr(self.rfind('/') + 1);
    char scratch[] = "/tmp/argument-list-XXXXXX";
    ASSERT_NE(mkdtemp(scratch), nullptr);
    const std::string longFolder =
        std::string(scratch) + "/" + std::string(150, 'd') + "/" + std::string(150, 'e');
    const struct {
        std::string folder;
        bool relative;  // started as ./name from its folder
    } rows[] = {
        {std::string(scratch) + "/short", true},
        {longFolder, false},
        {longFolder, true},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.folder.size());
        SCOPED_TRACE(row.relative);
        std::filesystem::create_directories(row.folder);
        const std::string copy = row.folder + "/" + name;
        std::filesystem::copy_file(self, copy, std::filesystem::copy_options::overwrite_existing);
        const std::string started = row.relative ? "./" + name : copy;
        const int status = PlatformTest::RunThisTestAgain(row.folder, started, ChildVariable);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
    }
    ASSERT_GT(longFolder.size() + name.size(), 255u);
    std::filesystem::remove_all(scratch);
}

TEST(ArgumentText, OutsideTheListIsEmptyAndLongArgumentsAreCut) {
    const std::string long300 = std::string(200, 'a') + std::string(100, 'b');
    Split("prog " + long300 + " x");
    ASSERT_EQ(ArgumentCount(), 2);
    EXPECT_EQ(Bytes(ArgumentText(1)), long300.substr(0, 255));
    EXPECT_EQ(std::string(ArgumentList.entries[1]), long300);
    EXPECT_EQ(Bytes(ArgumentText(-1)), "");
    EXPECT_EQ(Bytes(ArgumentText(3)), "");
    EXPECT_EQ(Bytes(ArgumentText(INT32_MIN)), "");
    EXPECT_EQ(ArgumentList.entries[3], nullptr);
}

// Across the list's growth steps every entry stays where it was stored,
// entry 0 the program path included, with the end marker behind the last.
TEST(SplitCommandLineText, KeepsEveryEntryWhileTheListGrows) {
    for (const int32_t count : {1, 6, 7, 8, 9, 15, 16, 17, 100}) {
        SCOPED_TRACE(count);
        std::string line = "prog";
        for (int32_t i = 1; i <= count; ++i) line += " a" + std::to_string(i);
        InitialiseMemoryManager();
        SplitCommandLineText(line.c_str(), "/opt/tools/mkkonv");
        ASSERT_EQ(ArgumentCount(), count);
        EXPECT_EQ(Bytes(ArgumentText(0)), "/opt/tools/mkkonv");
        for (int32_t i = 1; i <= count; ++i)
            EXPECT_EQ(Bytes(ArgumentText(i)), "a" + std::to_string(i));
        EXPECT_EQ(ArgumentList.entries[count + 1], nullptr);
    }
}

// An empty program path is read up to its zero and no further: here the
// zero is the last byte before a page that cannot be read.
TEST(SplitCommandLineText, AnEmptyProgramPathIsReadNoFurtherThanItsZero) {
    const long page = sysconf(_SC_PAGESIZE);
    char* pages = static_cast<char*>(
        mmap(nullptr, 2 * page, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0));
    ASSERT_NE(pages, MAP_FAILED);
    ASSERT_EQ(mprotect(pages + page, page, PROT_NONE), 0);
    char* emptyPath = pages + page - 1;
    *emptyPath = 0;
    InitialiseMemoryManager();
    SplitCommandLineText("prog a", emptyPath);
    ASSERT_EQ(ArgumentCount(), 1);
    EXPECT_EQ(Bytes(ArgumentText(0)), "");
    EXPECT_EQ(Bytes(ArgumentText(1)), "a");
    munmap(pages, 2 * page);
}

TEST(SplitCommandLine, HasNoLimitOnCountOrLength) {
    std::string line = "prog";
    for (int i = 0; i < 100000; ++i) line += " " + std::to_string(i);
    line += " " + std::string(1 << 20, 'z');
    Split(line);
    ASSERT_EQ(ArgumentCount(), 100001);
    EXPECT_EQ(Bytes(ArgumentText(1)), "0");
    EXPECT_EQ(Bytes(ArgumentText(100000)), "99999");
    EXPECT_EQ(std::string(ArgumentList.entries[100001]).size(), size_t{1} << 20);
}

}  // namespace
