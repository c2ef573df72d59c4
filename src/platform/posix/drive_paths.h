// Where a Windows file name lies in the Linux file system.
#pragma once

#include <cstddef>

// Maps a Windows file name to a host path: "c:" (either case) is
// $WINEPREFIX/drive_c, another drive letter "x:" is
// $WINEPREFIX/dosdevices/x: in lower case, WINEPREFIX defaulting to
// $HOME/.wine; backslashes become slashes; a name without a drive stays
// relative to the working directory. The result comes from malloc and
// belongs to the caller; nullptr when memory is exhausted. `names` gets
// where the names of a drive path begin in it: the index of the separator
// after the drive's folder, whose names Wine finds whatever their case
// (FindNamesAsWine); for a name without a drive, the path's length.
char* HostPathFromWindowsName(const char* name, std::size_t& names);
