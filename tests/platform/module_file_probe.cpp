// module_file_probe [SIZE]: what GetModuleFileNameA gives a program that
// was started in one of the ways module_file_test.cpp starts it, linked as
// the tool is. It fills its buffer with X, asks with SIZE (4096 when not
// given) and writes the result and the last error in decimal, a line feed,
// then the buffer up to 8 bytes past SIZE, so that the test sees every
// byte the call wrote and a few that it must leave alone.
#include <unistd.h>

#include "platform/kernel32.h"

namespace {

constexpr DWORD LargestSize = 4096;
constexpr DWORD Margin = 8;
char Buffer[LargestSize + Margin];

void WriteDecimal(DWORD value) {
    char digits[10];
    int count = 0;
    do {
        digits[sizeof digits - 1 - count++] = static_cast<char>('0' + value % 10);
        value /= 10;
    } while (value != 0);
    write(1, digits + sizeof digits - count, count);
}

DWORD ReadSize(const char* text) {
    DWORD value = 0;
    for (; *text >= '0' && *text <= '9'; ++text) value = value * 10 + (*text - '0');
    return value < LargestSize ? value : LargestSize;
}

}  // namespace

int main(int argc, char** argv) {
    const DWORD size = argc > 1 ? ReadSize(argv[1]) : LargestSize;
    for (char& byte : Buffer) byte = 'X';
    SetLastError(12345);
    const DWORD result = GetModuleFileNameA(nullptr, Buffer, size);
    const DWORD error = GetLastError();
    WriteDecimal(result);
    write(1, " ", 1);
    WriteDecimal(error);
    write(1, "\n", 1);
    write(1, Buffer, size + Margin);
    _exit(0);
}
