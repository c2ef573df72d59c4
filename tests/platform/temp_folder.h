// A scratch folder per test, and a Wine prefix inside it for the drive names.
#pragma once

#include <string>

namespace PlatformTest {

class TempFolder {
  public:
    TempFolder();
    ~TempFolder();
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    const std::string& path() const { return path_; }

  private:
    std::string path_;
};

// Points WINEPREFIX at a fresh prefix with drive_c and dosdevices for as long
// as it lives, and restores the old value after.
class WinePrefix {
  public:
    WinePrefix();
    ~WinePrefix();

    const std::string& path() const { return folder_.path(); }
    std::string driveC() const { return path() + "/drive_c"; }

  private:
    TempFolder folder_;
    bool hadOld_ = false;
    std::string old_;
};

std::string ReadFile(const std::string& path);
void WriteTextFile(const std::string& path, const std::string& content);

}  // namespace PlatformTest
