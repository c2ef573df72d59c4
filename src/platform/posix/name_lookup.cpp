// Wine opens a name of a drive path whatever its case: the exact entry if
// there is one, otherwise the first entry of the folder, in the order the
// folder lists them, that equals the name ignoring case. So does this
// layer, with ASCII case, which is all the tool's names need. When several
// entries match and none exactly, the first one listed wins, as under Wine
// (seen by running the Windows build under Wine on folders holding
// KONV.BAT, Konv.Bat, kONV.bat and konv.BAT in different orders): both
// read the same folder, so both builds open the same file.
#include "name_lookup.h"

#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

namespace {

char Lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c | 0x20) : c; }

bool SameIgnoringCase(const char* a, const char* b, std::size_t length) {
    for (std::size_t i = 0; i < length; ++i) {
        if (Lower(a[i]) != Lower(b[i])) return false;
    }
    return true;
}

// Gives name (of `length` bytes, not ended by a zero) the bytes of the entry
// of `folder` that Wine opens for it. An entry that matches is as long as
// the name, so the path keeps its length.
void MatchEntry(int folder, char* name, std::size_t length) {
    alignas(dirent64) char entries[2048];
    char found[sizeof(dirent64::d_name)];  // only an entry as long as the name is copied
    bool matched = false;
    long got;
    while ((got = getdents64(folder, entries, sizeof entries)) > 0) {
        for (long at = 0; at < got; at += reinterpret_cast<dirent64*>(entries + at)->d_reclen) {
            const char* entry = reinterpret_cast<dirent64*>(entries + at)->d_name;
            if (std::strlen(entry) != length) continue;
            // The exact name exists after all: in a folder found just now,
            // or as a link to nothing, which the open then creates.
            if (std::memcmp(entry, name, length) == 0) return;
            if (!matched && SameIgnoringCase(entry, name, length)) {
                std::memcpy(found, entry, length);
                matched = true;
            }
        }
    }
    if (matched) std::memcpy(name, found, length);
}

int OpenFolder(char* path, std::size_t names, std::size_t end);

// Finds the last name of path[0, end) in its folder, itself found first.
void FindLastName(char* path, std::size_t names, std::size_t end) {
    std::size_t name = end;
    while (path[name - 1] != '/') --name;  // path[names] is a '/'
    const int folder = OpenFolder(path, names, name - 1);
    if (folder < 0) return;
    MatchEntry(folder, path + name, end - name);
    close(folder);
}

// Opens the folder path[0, end) to read its entries; when it is missing as
// written and lies below the drive's folder, after finding its name.
int OpenFolder(char* path, std::size_t names, std::size_t end) {
    const char kept = path[end];
    path[end] = '\0';
    int folder = open(path, O_RDONLY | O_DIRECTORY);
    if (folder < 0 && errno == ENOENT && end > names) {
        FindLastName(path, names, end);
        folder = open(path, O_RDONLY | O_DIRECTORY);
    }
    path[end] = kept;
    return folder;
}

}  // namespace

void FindNamesAsWine(char* path, std::size_t names) {
    const std::size_t end = std::strlen(path);
    if (end > names) FindLastName(path, names, end);
}
