// FindNamesAsWine: each name of a drive path that is missing as written
// becomes the entry of its folder that equals it ignoring ASCII case, the
// first one listed when there are several; the drive's own folder and a
// name that nothing matches stay as they are.
#include <gtest/gtest.h>

#include <cctype>
#include <dirent.h>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/posix/name_lookup.h"
#include "temp_folder.h"

namespace {

// The path after the lookup; `names` counts from the end of `drive`.
std::string Find(const std::string& drive, const std::string& rest) {
    std::string path = drive + rest;
    FindNamesAsWine(path.data(), drive.size());
    return path.substr(drive.size());
}

// The entries of a folder in the order the system lists them.
std::vector<std::string> Listed(const std::string& folder) {
    std::vector<std::string> names;
    DIR* dir = opendir(folder.c_str());
    while (dirent* entry = readdir(dir)) names.push_back(entry->d_name);
    closedir(dir);
    return names;
}

class NameLookupTest : public ::testing::Test {
  protected:
    void Make(const std::vector<std::string>& paths) {
        for (const std::string& path : paths) {
            const std::filesystem::path made = drive + "/" + path;
            std::filesystem::create_directories(made.parent_path());
            if (path.back() != '/') PlatformTest::WriteTextFile(made, "x");
        }
    }
    PlatformTest::TempFolder folder;
    const std::string drive = folder.path() + "/drive_c";
};

TEST_F(NameLookupTest, MissingNamesTakeTheCaseOfTheirEntries) {
    const std::string tooLong = "/dokwan/" + std::string(300, 'x');
    const struct {
        const char* what;
        std::vector<std::string> made;
        std::string name;
        std::string found;
    } rows[] = {
        {"exact", {"dokwan/konv.bat"}, "/dokwan/konv.bat", "/dokwan/konv.bat"},
        {"the folder", {"Dokwan/"}, "/dokwan/konv.bat", "/Dokwan/konv.bat"},
        {"folder and file", {"DOKWAN/KONV.BAT"}, "/dokwan/konv.bat", "/DOKWAN/KONV.BAT"},
        {"the file", {"dokwan/Konv.Bat"}, "/dokwan/konv.bat", "/dokwan/Konv.Bat"},
        {"from upper to lower case", {"dokwan/konv.bat"}, "/DOKWAN/KONV.BAT", "/dokwan/konv.bat"},
        {"the exact file beside others",
         {"Dokwan/KONV.BAT", "Dokwan/konv.bat"},
         "/dokwan/konv.bat",
         "/Dokwan/konv.bat"},
        {"three levels", {"A/bB/Cc.Txt"}, "/a/bb/cc.txt", "/A/bB/Cc.Txt"},
        {"nothing matches", {"dokwan/"}, "/dokwan/konv.bat", "/dokwan/konv.bat"},
        {"no such folder", {"other/"}, "/dokwan/konv.bat", "/dokwan/konv.bat"},
        {"a file where a folder is", {"Dokwan"}, "/dokwan/konv.bat", "/Dokwan/konv.bat"},
        {"another length",
         {"dokwan/konv.bat1", "dokwan/konv.ba"},
         "/dokwan/KONV.BAT",
         "/dokwan/KONV.BAT"},
        // Bytes 0x20 apart that are no ASCII letters: @ and `, [ and {,
        // Latin-1 A and a with diaeresis.
        {"@ is not `", {"dokwan/@x"}, "/dokwan/`x", "/dokwan/`x"},
        {"[ is not {", {"dokwan/[x", "dokwan/{y"}, "/dokwan/{x", "/dokwan/{x"},
        {"beyond ASCII", {"dokwan/\xC4x"}, "/dokwan/\xE4x", "/dokwan/\xE4x"},
        {"the letters at both ends", {"dokwan/AZaz"}, "/dokwan/azAZ", "/dokwan/AZaz"},
        {"doubled and trailing slashes", {"Dokwan/Sub/"}, "//dokwan//sub/", "//Dokwan//Sub/"},
        {"no names", {}, "", ""},
        {"a name too long for any entry", {"dokwan/"}, tooLong, tooLong},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        std::filesystem::remove_all(drive);
        std::filesystem::create_directories(drive);
        Make(row.made);
        EXPECT_EQ(Find(drive, row.name), row.found);
    }
}

// The drive's folder is a host path: its own case is never changed.
TEST_F(NameLookupTest, TheDriveFolderStaysAsWritten) {
    Make({"dokwan/"});
    std::string path = folder.path() + "/Drive_C/dokwan";
    FindNamesAsWine(path.data(), path.size() - 7);
    EXPECT_EQ(path, folder.path() + "/Drive_C/dokwan");
}

// Of several entries that match and none exactly, the first listed, in
// the folder's own order, as under Wine.
TEST_F(NameLookupTest, OfSeveralMatchesTheFirstListedWins) {
    Make({"dokwan/KONV.BAT", "dokwan/Konv.Bat", "dokwan/kONV.bat", "dokwan/konv.BAT"});
    std::string first;
    for (const std::string& name : Listed(drive + "/dokwan")) {
        if (first.empty() && name != "." && name != "..") first = name;
    }
    EXPECT_EQ(Find(drive, "/dokwan/konv.bat"), "/dokwan/" + first);
    Make({"DOKWAN/", "Dokwan/", "dokWAN/"});
    std::filesystem::remove_all(drive + "/dokwan");
    for (const std::string& name : Listed(drive)) {
        if (name.size() == 6) {
            first = name;
            break;
        }
    }
    EXPECT_EQ(Find(drive, "/dokwan/x"), "/" + first + "/x");
}

// In a folder found in another case, the exact name is not tried by an
// open first: the read must prefer it, wherever it is listed. Of every case
// of the name, the one looked up is the last listed.
TEST_F(NameLookupTest, InAFolderFoundInAnotherCaseTheExactNameWins) {
    for (int letters = 0; letters < 16; ++letters) {
        std::string name = "konv.bat";
        for (int i = 0; i < 4; ++i) {
            if (letters & (1 << i)) name[i] = static_cast<char>(std::toupper(name[i]));
        }
        Make({"Dokwan/" + name});
    }
    std::vector<std::string> listed = Listed(drive + "/Dokwan");
    std::string last;
    for (const std::string& name : listed) {
        if (name != "." && name != "..") last = name;
    }
    EXPECT_EQ(Find(drive, "/dokwan/" + last), "/Dokwan/" + last);
}

// A folder with more entries than one read of them holds.
TEST_F(NameLookupTest, FindsAnEntryBeyondTheFirstRead) {
    std::vector<std::string> many;
    for (int i = 0; i < 400; ++i)
        many.push_back("dokwan/entry-with-a-long-name-" + std::to_string(i));
    Make(many);
    std::vector<std::string> listed = Listed(drive + "/dokwan");
    const std::string last =
        listed.back() == ".." || listed.back() == "." ? listed.front() : listed.back();
    std::string wanted = last;
    for (char& c : wanted) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    EXPECT_EQ(Find(drive, "/dokwan/" + wanted), "/dokwan/" + last);
}

}  // namespace
