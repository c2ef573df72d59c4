// The argument list, split once from the process command line.
#pragma once

#include <cstdint>

#include "runtime/short_text.h"

// Entry 0 is the program file's path; entries 1 on are the arguments, and
// behind the last one stands a null.
struct ArgumentListType {
    char** entries;      // each zero-terminated, in a block of its length plus one
    int32_t capacity;    // entries that fit before the list must grow
    int32_t tokenCount;  // tokens on the command line, the program name's included
};
extern ArgumentListType ArgumentList;

void SplitCommandLine();

// Splits the given command line with the given program path as entry 0.
void SplitCommandLineText(const char* commandLine, const char* programPath);

// Number of arguments after the program name; -1 for a line without tokens.
int32_t ArgumentCount();

// Argument `index` cut to 255 characters; the empty text outside the list.
ShortText ArgumentText(int32_t index);
