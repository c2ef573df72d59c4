// Wine opens a name of a drive path whatever its case. It takes each name
// as written when it can be opened so: it exists, and a link in its place
// leads somewhere. Otherwise it lists the name's folder and takes the first
// entry, in the order the folder lists them, that equals the name ignoring
// case, even when that entry is the name as written (a link to nothing,
// which the open then creates, or a loop); and a folder that it cannot
// list ends the open. So does this layer, with ASCII case, which is all
// the tool's names need: both builds read the same folders, so on one
// prefix both open the same file (tests/clients/two_builds_test.py runs
// them side by side).
//
// Wine tries the names from the top; this layer starts from the bottom,
// from the caller's failed open of the whole path, and goes up only while
// a folder cannot be opened as written. So the usual run, into an existing
// konv.bat, reads no folder, and one that creates konv.bat reads one.
#include "name_lookup.h"

#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

char Lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c | 0x20) : c; }

bool SameIgnoringCase(const char* a, const char* b, std::size_t length) {
    for (std::size_t i = 0; i < length; ++i) {
        if (Lower(a[i]) != Lower(b[i])) return false;
    }
    return true;
}

// Gives the name (`length` bytes, not ended by a zero) the bytes of the
// first entry of `folder` that equals it ignoring case, and reads no
// further. An entry that matches is as long as the name, so the path keeps
// its length. Returns 0, or the errno of a failed read.
int TakeFirstMatch(int folder, char* name, std::size_t length) {
    alignas(dirent64) char entries[2048];
    long got;
    while ((got = getdents64(folder, entries, sizeof entries)) > 0) {
        for (long at = 0; at < got; at += reinterpret_cast<dirent64*>(entries + at)->d_reclen) {
            const char* entry = reinterpret_cast<dirent64*>(entries + at)->d_name;
            if (std::strlen(entry) == length && SameIgnoringCase(entry, name, length)) {
                std::memcpy(name, entry, length);
                return 0;
            }
        }
    }
    return got < 0 ? errno : 0;
}

// Whether path[0, end) can be opened as written, which Wine asks by stat.
bool OpensAsWritten(char* path, std::size_t end) {
    const char kept = path[end];
    path[end] = '\0';
    struct stat status;
    const bool found = stat(path, &status) == 0;
    path[end] = kept;
    return found;
}

// Opens the folder path[0, end) to list it; -1 with errno when it cannot.
int OpenToList(char* path, std::size_t end) {
    const char kept = path[end];
    path[end] = '\0';
    const int folder = open(path, O_RDONLY | O_DIRECTORY);
    const int error = errno;
    path[end] = kept;
    errno = error;
    return folder;
}

// Finds the last name of path[0, end), which cannot be opened as written,
// in its folder: in the folder as written when that opens, else in the
// folder found the same way, after its own name. Returns 0, or the errno
// for which a folder could not be listed.
int FindName(char* path, std::size_t names, std::size_t end) {
    std::size_t name = end;
    while (path[name - 1] != '/') --name;  // path[names] is a '/'
    const std::size_t folderEnd = name - 1;
    int folder = OpenToList(path, folderEnd);
    // The drive's folder is a host path, never looked for in other cases.
    if (folder < 0 && (errno == ENOENT || errno == ELOOP) && folderEnd > names) {
        if (const int error = FindName(path, names, folderEnd)) return error;
        // In a folder found in another case, the name as written has not
        // been tried yet, and wins wherever the folder lists it.
        if (OpensAsWritten(path, end)) return 0;
        folder = OpenToList(path, folderEnd);
    }
    if (folder < 0) return errno;
    const int error = TakeFirstMatch(folder, path + name, end - name);
    close(folder);
    return error;
}

}  // namespace

int FindNamesAsWine(char* path, std::size_t names) {
    const std::size_t end = std::strlen(path);
    return end > names ? FindName(path, names, end) : 0;
}
