/* launcher.exe PROGRAM COMMAND-LINE-FILE [WORKING-DIRECTORY]
 *
 * Starts PROGRAM with exactly the bytes of COMMAND-LINE-FILE as its command
 * line (no quoting, no trailing line end added or removed), lets it inherit
 * this process's standard handles, waits for it and exits with its exit
 * code. Under Wine this is the only way to hand a program a command line
 * byte for byte: `wine prog.exe args...` builds the line itself.
 *
 * A failure of the launcher itself is written to standard error as a line
 * starting with "launcher:" and ends it with status 255. */
#include <stdio.h>
#include <stdlib.h>
#include <windows.h>

static void fail(const char* what, const char* name) {
    fprintf(stderr, "launcher: %s %s failed, error %lu\n", what, name,
            (unsigned long)GetLastError());
    ExitProcess(255);
}

static char* read_whole_file(const char* name) {
    HANDLE file = CreateFileA(name, GENERIC_READ, FILE_SHARE_READ, NULL, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, NULL);
    if (file == INVALID_HANDLE_VALUE) fail("opening", name);
    DWORD size = GetFileSize(file, NULL);
    if (size == INVALID_FILE_SIZE) fail("sizing", name);
    char* bytes = malloc((size_t)size + 1);
    if (bytes == NULL) fail("allocating for", name);
    DWORD done = 0;
    while (done < size) {
        DWORD got = 0;
        if (!ReadFile(file, bytes + done, size - done, &got, NULL) || got == 0)
            fail("reading", name);
        done += got;
    }
    bytes[size] = '\0';
    CloseHandle(file);
    return bytes;
}

int main(int argc, char** argv) {
    if (argc != 3 && argc != 4) {
        fprintf(stderr, "launcher: usage: launcher.exe PROGRAM COMMAND-LINE-FILE [DIR]\n");
        return 255;
    }
    char* command_line = read_whole_file(argv[2]);
    const char* directory = argc == 4 ? argv[3] : NULL;

    STARTUPINFOA startup;
    ZeroMemory(&startup, sizeof startup);
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
    startup.hStdOutput = GetStdHandle(STD_OUTPUT_HANDLE);
    startup.hStdError = GetStdHandle(STD_ERROR_HANDLE);

    PROCESS_INFORMATION process;
    if (!CreateProcessA(argv[1], command_line, NULL, NULL, TRUE, 0, NULL, directory, &startup,
                        &process))
        fail("starting", argv[1]);
    WaitForSingleObject(process.hProcess, INFINITE);
    DWORD code = 0;
    if (!GetExitCodeProcess(process.hProcess, &code)) fail("waiting for", argv[1]);
    ExitProcess(code);
}
