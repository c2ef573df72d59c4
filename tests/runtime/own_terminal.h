// A terminal of the test's own, for the code that treats a character
// device apart: the open locks the device it names, and a shared one such
// as /dev/null may be held by another process's open at that moment.
#pragma once

#include <fcntl.h>
#include <stdlib.h>

// The master side of a new pseudo-terminal whose other side may be opened
// by its name (ptsname); -1 when there is none to be had.
inline int OpenOwnTerminal() {
    const int master = posix_openpt(O_RDWR | O_NOCTTY);
    if (master >= 0 && (grantpt(master) != 0 || unlockpt(master) != 0)) return -1;
    return master;
}
