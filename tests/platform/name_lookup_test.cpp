// FindNamesAsWine, for a path that cannot be opened as written: each name
// that cannot be opened as written becomes the first entry of its folder,
// in the folder's own order, that equals it ignoring ASCII case, the name
// as written included; a name that nothing matches stays as written; a
// folder that had to be listed and could not be gives its errno. The
// drive's own folder is never looked for. (A folder that may not be read
// is in files_test.cpp, through CreateFileA, as a user without the right.)
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <dirent.h>
#include <filesystem>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "platform/posix/name_lookup.h"
#include "temp_folder.h"

namespace {

// The path after the lookup, from the end of `drive` on, and what the
// lookup returned.
std::pair<std::string, int> Find(const std::string& drive, const std::string& rest) {
    std::string path = drive + rest;
    const int error = FindNamesAsWine(path.data(), drive.size());
    return {path.substr(drive.size()), error};
}

// The entries of a folder in the order the system lists them.
std::vector<std::string> Listed(const std::string& folder) {
    std::vector<std::string> names;
    DIR* dir = opendir(folder.c_str());
    while (dirent* entry = readdir(dir)) names.push_back(entry->d_name);
    closedir(dir);
    return names;
}

// Every other spelling of `name` in ASCII case.
std::vector<std::string> OtherCases(const std::string& name) {
    std::vector<std::size_t> letters;
    for (std::size_t i = 0; i < name.size(); ++i) {
        if (std::isalpha(static_cast<unsigned char>(name[i]))) letters.push_back(i);
    }
    std::vector<std::string> spellings;
    for (unsigned bits = 1; bits < (1u << letters.size()); ++bits) {
        std::string spelling = name;
        for (std::size_t j = 0; j < letters.size(); ++j) {
            if (bits & (1u << j))
                spelling[letters[j]] = static_cast<char>(std::toupper(name[letters[j]]));
        }
        spellings.push_back(spelling);
    }
    return spellings;
}

using MakeEntry = std::function<void(const std::string& path)>;

// Makes in `folder` the entry `exact` and an entry named in another case,
// each with its `make`, listed with the other one first when `otherFirst`
// and after the exact one otherwise; returns the other one's name, or ""
// when this file system lists no such pair so. The order is the file
// system's own (tmpfs lists the newest entry first, ext4 by a hash of the
// name), so spelling after spelling is made in both orders until a listing
// shows the order wanted.
std::string MakeBeside(const std::string& folder, const std::string& exact,
                       const MakeEntry& makeExact, const MakeEntry& makeOther, bool otherFirst) {
    for (const std::string& other : OtherCases(exact)) {
        for (bool exactMadeFirst : {true, false}) {
            if (exactMadeFirst) makeExact(folder + "/" + exact);
            makeOther(folder + "/" + other);
            if (!exactMadeFirst) makeExact(folder + "/" + exact);
            const std::vector<std::string> listed = Listed(folder);
            const auto at = [&](const std::string& name) {
                return std::find(listed.begin(), listed.end(), name) - listed.begin();
            };
            if ((at(other) < at(exact)) == otherFirst) return other;
            std::filesystem::remove_all(folder + "/" + other);
            std::filesystem::remove(folder + "/" + exact);  // a link goes, not what it names
        }
    }
    return "";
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
        int error;
    } rows[] = {
        {"the folder", {"Dokwan/"}, "/dokwan/konv.bat", "/Dokwan/konv.bat", 0},
        {"folder and file", {"DOKWAN/KONV.BAT"}, "/dokwan/konv.bat", "/DOKWAN/KONV.BAT", 0},
        {"the file", {"dokwan/Konv.Bat"}, "/dokwan/konv.bat", "/dokwan/Konv.Bat", 0},
        {"from upper to lower case",
         {"dokwan/konv.bat"},
         "/DOKWAN/KONV.BAT",
         "/dokwan/konv.bat",
         0},
        {"the exact file beside others",
         {"Dokwan/KONV.BAT", "Dokwan/konv.bat"},
         "/dokwan/konv.bat",
         "/Dokwan/konv.bat",
         0},
        {"three levels", {"A/bB/Cc.Txt"}, "/a/bb/cc.txt", "/A/bB/Cc.Txt", 0},
        // A new file gets the name as written.
        {"nothing matches", {"dokwan/"}, "/dokwan/konv.bat", "/dokwan/konv.bat", 0},
        {"another length",
         {"dokwan/konv.bat1", "dokwan/konv.ba"},
         "/dokwan/KONV.BAT",
         "/dokwan/KONV.BAT",
         0},
        // Bytes 0x20 apart that are no ASCII letters: @ and `, [ and {,
        // Latin-1 A and a with diaeresis.
        {"@ is not `", {"dokwan/@x"}, "/dokwan/`x", "/dokwan/`x", 0},
        {"[ is not {", {"dokwan/[x", "dokwan/{y"}, "/dokwan/{x", "/dokwan/{x", 0},
        {"beyond ASCII", {"dokwan/\xC4x"}, "/dokwan/\xE4x", "/dokwan/\xE4x", 0},
        {"the letters at both ends", {"dokwan/AZaz"}, "/dokwan/azAZ", "/dokwan/AZaz", 0},
        {"doubled and trailing slashes", {"Dokwan/Sub/"}, "//dokwan//sub/", "//Dokwan//Sub/", 0},
        {"no names", {}, "", "", 0},
        {"a name too long for any entry", {"dokwan/"}, tooLong, tooLong, 0},
        // Folders that cannot be listed: missing in every case, not a
        // folder, or the drive's own folder missing.
        {"no such folder", {"other/"}, "/dokwan/konv.bat", "/dokwan/konv.bat", ENOENT},
        {"a file where a folder is", {"Dokwan"}, "/dokwan/konv.bat", "/Dokwan/konv.bat", ENOTDIR},
        {"no drive folder", {"-"}, "/dokwan/konv.bat", "/dokwan/konv.bat", ENOENT},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        std::filesystem::remove_all(drive);
        if (row.made != std::vector<std::string>{"-"}) {
            std::filesystem::create_directories(drive);
            Make(row.made);
        }
        EXPECT_EQ(Find(drive, row.name), std::make_pair(row.found, row.error));
    }
}

// The drive's folder is a host path: its own case is never changed.
TEST_F(NameLookupTest, TheDriveFolderStaysAsWritten) {
    Make({"dokwan/"});
    std::string path = folder.path() + "/Drive_C/dokwan";
    EXPECT_EQ(FindNamesAsWine(path.data(), path.size() - 7), ENOENT);
    EXPECT_EQ(path, folder.path() + "/Drive_C/dokwan");
}

// Of several entries that match, the first listed, in the folder's own
// order, as under Wine.
TEST_F(NameLookupTest, OfSeveralMatchesTheFirstListedWins) {
    Make({"dokwan/KONV.BAT", "dokwan/Konv.Bat", "dokwan/kONV.bat", "dokwan/konv.BAT"});
    std::string first;
    for (const std::string& name : Listed(drive + "/dokwan")) {
        if (first.empty() && name != "." && name != "..") first = name;
    }
    EXPECT_EQ(Find(drive, "/dokwan/konv.bat").first, "/dokwan/" + first);
    Make({"DOKWAN/", "Dokwan/", "dokWAN/"});
    std::filesystem::remove_all(drive + "/dokwan");
    for (const std::string& name : Listed(drive)) {
        if (name.size() == 6) {
            first = name;
            break;
        }
    }
    EXPECT_EQ(Find(drive, "/dokwan/x").first, "/" + first + "/x");
}

// The name as written that cannot be opened (a link to nothing, a loop of
// links) is one of the entries that match: another case listed before it
// wins, and the name stays when it is listed first, for the file as for a
// folder. A folder that stays so cannot be listed.
TEST_F(NameLookupTest, ANameThatCannotBeOpenedIsTheFirstMatchListed) {
    const MakeEntry nowhere = [&](const std::string& path) {
        std::filesystem::create_symlink(folder.path() + "/nowhere/x", path);
    };
    const MakeEntry loop = [](const std::string& path) {
        std::filesystem::create_symlink(std::filesystem::path(path).filename(), path);
    };
    const MakeEntry file = [](const std::string& path) { PlatformTest::WriteTextFile(path, "x"); };
    const MakeEntry directory = [](const std::string& path) {
        std::filesystem::create_directory(path);
    };
    const struct {
        const char* what;
        bool theFolder;  // the name is the folder's, else the file's
        MakeEntry makeExact;
        int exactFirstError;
    } rows[] = {
        {"the file a link to nothing", false, nowhere, 0},
        {"the file a loop of links", false, loop, 0},
        {"the folder a link to nothing", true, nowhere, ENOENT},
        {"the folder a loop of links", true, loop, ELOOP},
    };
    for (const auto& row : rows) {
        for (bool otherFirst : {true, false}) {
            SCOPED_TRACE(std::string(row.what) + (otherFirst ? ", another case first" : ", first"));
            std::filesystem::remove_all(drive);
            std::filesystem::create_directories(row.theFolder ? drive : drive + "/dokwan");
            const std::string other =
                row.theFolder
                    ? MakeBeside(drive, "dokwan", row.makeExact, directory, otherFirst)
                    : MakeBeside(drive + "/dokwan", "konv.bat", row.makeExact, file, otherFirst);
            if (other.empty()) {
                ADD_FAILURE() << "this file system lists no other case in that order";
                continue;
            }
            const std::string written = "/dokwan/konv.bat";
            std::pair<std::string, int> expected = {written, row.exactFirstError};
            if (otherFirst)
                expected = {row.theFolder ? "/" + other + "/konv.bat" : "/dokwan/" + other, 0};
            EXPECT_EQ(Find(drive, written), expected);
        }
    }
}

// In a folder found in another case, the name as written has not been
// tried yet: it wins wherever the folder lists it. Of every case of the
// name, the one looked up is the last listed.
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
    EXPECT_EQ(Find(drive, "/dokwan/" + last), std::make_pair("/Dokwan/" + last, 0));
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
    EXPECT_EQ(Find(drive, "/dokwan/" + wanted), std::make_pair("/dokwan/" + last, 0));
}

}  // namespace
