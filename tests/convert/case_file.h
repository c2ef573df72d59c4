// Reading the case tables that the unit tests share with the black-box
// suites (tests/convert/*_cases.txt). One case a line, its fields apart by
// blanks or tabs; a field in double quotes is a text, in which \t, \n, \"
// and \\ stand for a tab, a line feed, a double quote and a backslash; a
// "#" outside quotes starts a comment, and empty lines are skipped.
#pragma once

#include <string>
#include <vector>

struct CaseRow {
    int line;  // in the file, for the test's messages
    std::vector<std::string> fields;
};

// The rows of the table in the tests' folder with this file name. A file
// that cannot be read, holds no case or has a line that does not parse
// fails the calling test.
std::vector<CaseRow> ReadCaseFile(const std::string& name);

// A number field, or a failure of the calling test.
long long CaseNumber(const CaseRow& row, size_t field);
