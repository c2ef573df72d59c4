// Windows drive names onto the folders of a Wine prefix, so that the Linux
// build and the Windows build under Wine see the same c:\ files.
#include "drive_paths.h"

#include <cstdlib>
#include <cstring>

namespace {

bool IsDriveLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// The folder that holds the default prefix. Only $HOME: the password
// database would need a C library's name-service machinery, which the
// freestanding build does not carry; without $HOME the prefix is /.wine.
const char* HomeFolder() {
    const char* home = std::getenv("HOME");
    return home ? home : "";
}

}  // namespace

char* HostPathFromWindowsName(const char* name, std::size_t& names) {
    const char* prefix = nullptr;
    const char* prefixTail = "";  // appended to WINEPREFIX when it comes from $HOME
    const char* driveFolder = "";
    char otherDrive[] = "/dosdevices/x:";
    const char* rest = name;

    if (IsDriveLetter(name[0]) && name[1] == ':') {
        char letter = static_cast<char>(name[0] | 0x20);
        if (letter == 'c') {
            driveFolder = "/drive_c";
        } else {
            otherDrive[12] = letter;
            driveFolder = otherDrive;
        }
        prefix = std::getenv("WINEPREFIX");
        if (!prefix || !*prefix) {
            prefix = HomeFolder();
            prefixTail = "/.wine";
        }
        rest = name + 2;
    }

    std::size_t restLength = std::strlen(rest);
    std::size_t total = restLength + 2;  // a separator and the zero
    if (prefix) total += std::strlen(prefix) + std::strlen(prefixTail) + std::strlen(driveFolder);
    char* path = static_cast<char*>(std::malloc(total));
    if (!path) return nullptr;

    char* out = path;
    char* drive = nullptr;  // the end of the drive's folder
    if (prefix) {
        out = stpcpy(out, prefix);
        out = stpcpy(out, prefixTail);
        out = stpcpy(out, driveFolder);
        drive = out;
        // "c:name" names a file in the drive's root, where a drive's
        // current folder starts.
        if (*rest != '\\' && *rest != '/') *out++ = '/';
    }
    for (const char* p = rest; *p; ++p) *out++ = (*p == '\\') ? '/' : *p;
    *out = '\0';
    names = static_cast<std::size_t>((drive ? drive : out) - path);
    return path;
}
