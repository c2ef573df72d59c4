/* The floor for a conversion run under Windows: kernel32 only, no C
   run-time library, the same calls the run needs (two writes to standard
   output, the creating open, one write, the close) and ExitProcess. */
#include <windows.h>

#include "floor_output.h"

void MinimalEntry(void) {
    DWORD written;
    HANDLE out = GetStdHandle(STD_OUTPUT_HANDLE);
    WriteFile(out, Line1, sizeof Line1 - 1, &written, NULL);
    WriteFile(out, Line2, sizeof Line2 - 1, &written, NULL);
    HANDLE file = CreateFileA("c:\\dokwan\\konv.bat", GENERIC_WRITE, 0, NULL, CREATE_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, NULL);
    WriteFile(file, Batch, sizeof Batch - 1, &written, NULL);
    CloseHandle(file);
    ExitProcess(0);
}
