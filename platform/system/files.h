#pragma once
// The program folder and its files: App.Path (beside the executable, or
// HUEWRIGHT_HOME), paths written with "\" or "/" and found without regard to
// case where the program expects that, sorted directory listings, and the
// safe way every user file is written.

#include <string>
#include <vector>

namespace sys {

// The program folder, without a closing separator. An install keeps only the
// built-in files there and may be read-only.
std::string AppPath();
// The program folder of a program that lies in programFolder: the same folder in a build;
// PREFIX/share/huewright for one installed in PREFIX/lib/huewright, whose files, the same
// on every architecture, an install keeps apart from it.
std::string programFilesFolder(const std::string& programFolder);

// A base folder of the user's as the XDG base directories name them: the
// variable's value when it is an absolute path (a relative one is ignored, as
// those rules ask), else `fallback` under the home folder.
std::string xdgFolder(const char* variable, const char* fallback);
// The user's own files: $XDG_DATA_HOME/huewright (~/.local/share/huewright).
std::string userDataFolder();
// A folder under userDataFolder() ("" for that folder itself), made with its
// parents when missing so that a dialog can open in it and a file be written
// there. A folder that cannot be made is still named: the write that needs it
// then fails and says why.
std::string makeUserFolder(const std::string& name);

// A file or folder name inside folder, as the platform takes paths: one "/"
// between them, however either was written ("…\Sessions", "dir/"), and every
// "\" made "/". An empty folder gives the name alone.
std::string joinPath(const std::string& folder, const std::string& name);

// A path as the program writes it ("…\Palettes\visibone2.pal"): separators
// made "/", and each part that does not exist in that letter case matched
// without regard to case. Parts that exist in no case are kept as given.
std::string resolvePath(const std::string& path);
bool fileExists(const std::string& path); // resolved as above

// Reads a whole regular file into bytes. False when it cannot be: reason gets
// the system's reason and errorCode its number (ENOENT for a missing file). A
// folder, a pipe or a device is refused without waiting on it.
bool readWholeFile(const std::string& path, std::string& bytes, std::string* reason = nullptr,
                   int* errorCode = nullptr);

// The names (no folder) of the files in folder matching pattern ("*.pal",
// "?" and "*" wildcards, without regard to case), sorted by fileNameOrder.
std::vector<std::string> listFiles(const std::string& folder, const std::string& pattern);
// File names without regard to case, names that differ only in case by their bytes.
bool fileNameOrder(const std::string& a, const std::string& b);
bool matchesPattern(const std::string& name, const std::string& pattern);

// Writes bytes to path by the rule every user file is written by
// (platform/atomic_file): a temporary file beside it, flushed and renamed over
// it; a link's target written, the old file's owner and permissions kept, a
// file the user may not write refused. False (and the old file untouched) on
// any failure; error gets the system's reason.
bool writeFileAtomically(const std::string& path, const std::string& bytes,
                         std::string* error = nullptr);

} // namespace sys
