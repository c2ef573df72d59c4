// Windows names onto the folders of a Wine prefix.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "malloc_hook.h"
#include "platform/posix/drive_paths.h"

namespace {

// The host path, with a '|' where the names of a drive path begin (at the
// end for a name without a drive).
std::string Map(const char* name) {
    std::size_t names = 0;
    char* path = HostPathFromWindowsName(name, names);
    std::string result = path;
    std::free(path);
    return result.insert(names, "|");
}

class DrivePathsTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // The values are copied, because the pointer from getenv need not survive a later setenv.
        // The separate flag keeps a variable that was unset apart from one that was set but empty.
        if (const char* value = std::getenv("WINEPREFIX")) savedPrefix_ = value, hadPrefix_ = true;
        if (const char* value = std::getenv("HOME")) savedHome_ = value, hadHome_ = true;
    }
    void TearDown() override {
        Restore("WINEPREFIX", hadPrefix_, savedPrefix_);
        Restore("HOME", hadHome_, savedHome_);
    }

  private:
    // A variable that did not exist is removed again instead of being set to an empty string.
    static void Restore(const char* name, bool had, const std::string& value) {
        if (had)
            setenv(name, value.c_str(), 1);
        else
            unsetenv(name);
    }
    bool hadPrefix_ = false, hadHome_ = false;
    std::string savedPrefix_, savedHome_;
};

TEST_F(DrivePathsTest, MapsDrivesIntoThePrefixAndBackslashesToSlashes) {
    // A fixed prefix makes the expected paths independent of the machine. Drive c goes to drive_c
    // and every other letter to dosdevices under its lower-case name; a drive name without a
    // slash, such as c:konv.bat, gains one.
    setenv("WINEPREFIX", "/p", 1);
    const struct {
        const char* name;
        const char* path;
    } rows[] = {
        {R"(c:\dokwan\konv.bat)", "/p/drive_c|/dokwan/konv.bat"},
        {R"(C:\dokwan\konv.bat)", "/p/drive_c|/dokwan/konv.bat"},
        {R"(D:\data\x.txt)", "/p/dosdevices/d:|/data/x.txt"},
        {R"(z:\tmp)", "/p/dosdevices/z:|/tmp"},
        {"c:konv.bat", "/p/drive_c|/konv.bat"},
        {"c:/mixed\\slashes", "/p/drive_c|/mixed/slashes"},
        {R"(sub\konv.bat)", "sub/konv.bat|"},
        {"konv.bat", "konv.bat|"},
        {"/abs/path", "/abs/path|"},
        {"1:\\not a drive", "1:/not a drive|"},
        // The letters at both ends, and the characters just beside them.
        {"A:\\x", "/p/dosdevices/a:|/x"},
        {"a:\\x", "/p/dosdevices/a:|/x"},
        {"Z:\\x", "/p/dosdevices/z:|/x"},
        {"@:\\x", "@:/x|"},
        {"[:\\x", "[:/x|"},
        {"`:\\x", "`:/x|"},
        {"{:\\x", "{:/x|"},
        {"", "|"},
    };
    for (const auto& row : rows) EXPECT_EQ(Map(row.name), row.path) << row.name;
}

TEST_F(DrivePathsTest, PrefixDefaultsToDotWineInHome) {
    setenv("HOME", "/home/someone", 1);
    unsetenv("WINEPREFIX");
    EXPECT_EQ(Map(R"(c:\a)"), "/home/someone/.wine/drive_c|/a");
    // An empty WINEPREFIX counts as unset, so the path still starts from HOME and not from the
    // root.
    setenv("WINEPREFIX", "", 1);
    EXPECT_EQ(Map(R"(e:\a)"), "/home/someone/.wine/dosdevices/e:|/a");
}

TEST_F(DrivePathsTest, WithoutMemoryThereIsNoPath) {
    setenv("WINEPREFIX", "/p", 1);
    PlatformTest::FailMalloc(true);
    std::size_t names = 0;
    char* path = HostPathFromWindowsName(R"(c:\dokwan\konv.bat)", names);
    PlatformTest::FailMalloc(false);
    EXPECT_EQ(path, nullptr);
}

}  // namespace
