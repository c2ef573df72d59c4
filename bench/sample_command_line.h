// Command lines of a given size, made of the token shapes a splitter meets.
#pragma once

#include <string>

// About `bytes` long: plain words, quoted stretches with blanks, doubled
// quotes, tabs, backslashes and high bytes, repeated.
std::string SampleCommandLine(size_t bytes);
