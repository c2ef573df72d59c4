// The Windows type of what a descriptor is open on, and the one descriptor
// whose type is known without asking the system: the file that CreateFileA
// has open.
#pragma once

#include <sys/types.h>

#include "kernel32_declarations.h"

DWORD FileTypeFromMode(mode_t mode);

// CreateFileA asks fstat what it opened before it decides on the lock, and
// records the answer here; GetFileType, which the tool asks about that
// handle at its open and at its close, answers from it until CloseHandle
// forgets it. So a run asks fstat about konv.bat once, not three times.
struct OpenedFile {
    int descriptor;  // 0: none; the file's lies above the standard descriptors
    mode_t mode;
};
// Zero-filled, so that the program has no initialised data at all: a page
// of it is copied from the file at exec, a fault that cost a conversion run
// 1 to 2 %.
extern OpenedFile LastOpenedFile;
