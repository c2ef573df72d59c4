// Joining an argument vector into one Windows command line.
#pragma once

namespace platform {

// Joins the arguments, blank-separated, quoting each the way the usual
// Windows convention expects (see command_line.cpp). The result comes from
// malloc and belongs to the caller; nullptr when memory is exhausted.
char* JoinCommandLine(int argc, const char* const* argv);

// Joins in place, when every argument may stand as it is (not empty, no
// blank, tab or double quote) and each lies right behind the one before,
// as exec lays them out: the zeros between them become blanks, and the
// line is argv[0] itself. nullptr, with nothing changed, otherwise.
char* JoinInPlace(int argc, char** argv);

// Records the argument vector that GetCommandLineA joins; the line already
// built, if any, is dropped.
void RecordArguments(int argc, char** argv);

// Says that the recorded vector is the one exec laid out in this process's
// memory, which GetCommandLineA may then join in place.
void RecordedArgumentsAreExecs();

}  // namespace platform
