// Names of a drive path found as Wine finds them: the exact name, or else
// an entry that differs from it only in ASCII case.
#pragma once

#include <cstddef>

// Rewrites, in place, each name of path after index `names` (a '/') that
// does not exist as written into the entry of its folder that Wine would
// open for it; a name that nothing matches stays as written, so that a new
// file gets the name as the tool writes it. A folder is read only when the
// exact name is missing from it.
void FindNamesAsWine(char* path, std::size_t names);
