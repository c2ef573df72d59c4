// The reader of the shared case tables.
#include "case_file.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <fstream>

namespace {

// Splits one line into `fields`; false when a quote is left open or an
// escape is unknown.
bool SplitLine(const std::string& line, std::vector<std::string>& fields) {
    size_t at = 0;
    while (at < line.size()) {
        const char c = line[at];
        if (c == ' ' || c == '\t') {
            ++at;
        } else if (c == '#') {
            break;
        } else if (c == '"') {
            std::string text;
            for (++at;; ++at) {
                if (at >= line.size()) return false;
                if (line[at] == '"') break;
                if (line[at] != '\\') {
                    text += line[at];
                    continue;
                }
                if (++at >= line.size()) return false;
                switch (line[at]) {
                case 't': text += '\t'; break;
                case 'n': text += '\n'; break;
                case '"': text += '"'; break;
                case '\\': text += '\\'; break;
                default: return false;
                }
            }
            ++at;
            fields.push_back(text);
        } else {
            const size_t end = line.find_first_of(" \t#", at);
            fields.push_back(
                line.substr(at, end == std::string::npos ? std::string::npos : end - at));
            at = end == std::string::npos ? line.size() : end;
        }
    }
    return true;
}

}  // namespace

std::vector<CaseRow> ReadCaseFile(const std::string& name) {
    const std::string path = std::string(MKKONV_CASE_FILES) + "/" + name;
    std::vector<CaseRow> rows;
    std::ifstream file(path);
    if (!file) {
        ADD_FAILURE() << "cannot read " << path;
        return rows;
    }
    std::string line;
    // Blank and comment lines are counted too, so the number matches the line in the file.
    for (int number = 1; std::getline(file, line); ++number) {
        CaseRow row{number, {}};
        if (!SplitLine(line, row.fields)) {
            ADD_FAILURE() << path << ":" << number << ": cannot be read: " << line;
            // ADD_FAILURE does not stop the test, so the rows after a bad line are still read.
            continue;
        }
        if (!row.fields.empty()) rows.push_back(row);
    }
    // Without this, a test that loops over the rows would pass on an empty table.
    if (rows.empty()) ADD_FAILURE() << path << " holds no case";
    return rows;
}

// The field index counts from 0, but the failure message counts from 1.
long long CaseNumber(const CaseRow& row, size_t field) {
    if (field >= row.fields.size()) {
        ADD_FAILURE() << "line " << row.line << " has no field " << field + 1;
        return 0;
    }
    const std::string& text = row.fields[field];
    char* end = nullptr;
    // strtoll sets errno on overflow but never clears it, so an old error would look like a bad
    // number.
    errno = 0;
    const long long value = std::strtoll(text.c_str(), &end, 10);
    // Empty text needs its own test, since end then already points at the terminating zero.
    if (text.empty() || *end != 0 || errno != 0)
        ADD_FAILURE() << "line " << row.line << ": not a number: " << text;
    return value;
}
