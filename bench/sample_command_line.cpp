// The repeated piece of the sample command lines.
#include "sample_command_line.h"

// Builds repeatable benchmark input from fixed text: one line filled to an exact length, and two
// argument vectors of fixed shape.
std::string SampleCommandLine(size_t bytes) {
    static const std::string Piece =
        "210.0000 297.0000 \"c:\\my files\\a b.ps\" 'it''s' \t x\"\"y \xe4\xf6\xfc  -dDEVICE=pdfwrite ";
    std::string line = "mkkonv ";
    while (line.size() + Piece.size() <= bytes) line += Piece;
    // The start of Piece fills the remainder, so the line may end inside a quote. bytes must be at
    // least 7, the length of the prefix, or the subtraction wraps.
    line.append(Piece, 0, bytes - line.size());
    return line;
}

std::vector<std::string> LongArguments() {
    std::string argument;
    while (argument.size() < 131000) argument += "abcdefghijklmnopqrstuvwxyz0123456789.-_\\";
    argument.resize(131000);
    return std::vector<std::string>(8, argument);
}

std::vector<std::string> ShortWords() {
    return std::vector<std::string>(65000, "210.0000x297.00");
}
