// Scratch folders and Wine prefixes for the platform tests.
#include "temp_folder.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace PlatformTest {

TempFolder::TempFolder() {
    std::string pattern =
        (std::filesystem::temp_directory_path() / "mkkonv-platform-XXXXXX").string();
    if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
    path_ = pattern;
}

TempFolder::~TempFolder() {
    // With an error code, remove_all reports failure without throwing from the destructor.
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
}

WinePrefix::WinePrefix() {
    // A variable set to "" still counts as set, so it is put back rather than unset.
    if (const char* old = std::getenv("WINEPREFIX")) {
        hadOld_ = true;
        old_ = old;
    }
    std::filesystem::create_directory(driveC());
    std::filesystem::create_directory(path() + "/dosdevices");
    setenv("WINEPREFIX", path().c_str(), 1);
}

// folder_ is destroyed after this body, so WINEPREFIX stops naming the prefix before its files go.
WinePrefix::~WinePrefix() {
    if (hadOld_)
        setenv("WINEPREFIX", old_.c_str(), 1);
    else
        unsetenv("WINEPREFIX");
}

// A file that cannot be opened gives "", just like an empty one.
std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream content;
    content << in.rdbuf();
    return content.str();
}

void WriteTextFile(const std::string& path, const std::string& content) {
    std::ofstream(path, std::ios::binary) << content;
}

}  // namespace PlatformTest
