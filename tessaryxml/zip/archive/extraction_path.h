#pragma once

// Where an entry may be extracted. An entry's name is a path below the folder it is
// extracted into, and a hostile archive names files elsewhere: absolute paths, drive
// letters, ".." parts, or folders that already exist there as links pointing out.

#include <string>

namespace tessaryxml {

// True when the name, taken as a path below the folder, names a file inside it: not empty,
// no leading "/" or "\", no drive letter, no ".." part, and no folder on the way (already on
// disk) that leads out of the folder through a symbolic link. Both separators count.
bool staysInsideFolder(const char* name, const std::string& folder);

} // namespace tessaryxml
