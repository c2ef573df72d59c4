// Command lines of a given size, made of the token shapes a splitter meets.
#pragma once

#include <string>
#include <vector>

// About `bytes` long: plain words, quoted stretches with blanks, doubled
// quotes, tabs, backslashes and high bytes, repeated.
std::string SampleCommandLine(size_t bytes);

// The two shapes of a 1 MB argument vector that the process-level figures
// time too: 8 arguments of 131,000 bytes (nearly the most that Linux passes
// in one), and 65,000 words of 15 bytes. Neither needs quotes when joined.
std::vector<std::string> LongArguments();
std::vector<std::string> ShortWords();
