// Names of a drive path found as Wine finds them: the name as written when
// it can be opened so, or else the first entry of its folder that equals it
// ignoring ASCII case.
#pragma once

#include <cstddef>

// For a path that cannot be opened as written (the open failed with ENOENT
// or ELOOP): rewrites, in place, each name after index `names` (a '/') that
// cannot be opened as written into the first entry that its folder lists
// and that equals it ignoring ASCII case, the name as written included,
// and reads the folder no further. A name that nothing matches stays as
// written, so that a new file gets the name as the tool writes it. Returns
// 0, or the errno for which a folder that had to be listed could not be
// (EACCES for one without read permission, ENOENT for a folder missing
// even in other cases): the open then fails with it.
int FindNamesAsWine(char* path, std::size_t names);
