// GetCommandLineA's line: the process's argument vector joined into one
// command line that the tool's own splitting gives back as it was.
#pragma once

// Joins the arguments, blank-separated, each quoted so that the tool's
// splitter gives it back byte for byte (the rule: command_line_join.cpp),
// arguments 0 and up alike. The result comes
// from malloc and belongs to the caller; nullptr when memory is exhausted.
char* JoinCommandLine(int argc, const char* const* argv);

// Records the argument vector that GetCommandLineA joins; the line already
// built, if any, is dropped.
void RecordArguments(int argc, char** argv);
