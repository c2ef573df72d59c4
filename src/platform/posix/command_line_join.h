// GetCommandLineA's line: the process's argument vector joined into one
// Windows command line.
#pragma once

namespace platform {

// Joins the arguments, blank-separated, quoting each the way the usual
// Windows convention expects (see command_line_join.cpp). The result comes
// from malloc and belongs to the caller; nullptr when memory is exhausted.
char* JoinCommandLine(int argc, const char* const* argv);

// Records the argument vector that GetCommandLineA joins; the line already
// built, if any, is dropped.
void RecordArguments(int argc, char** argv);

}  // namespace platform
