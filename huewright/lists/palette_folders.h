#pragma once
// Where palettes are found and written. Two folders hold them: the user's own
// ($XDG_DATA_HOME/huewright/Palettes), where every palette of the user's is
// written, and the install's (AppPath()/Palettes), which holds the built-in
// palettes and may be read-only. Palettes that earlier versions kept in a
// writable install's folder are found there in place: nothing is moved.
//
// A palette is named by its file name (as the settings and session files have
// always named it) when that name finds it, and by its full path otherwise. A
// file name finds the user's palette of that name when there is one, else
// the install's, so a palette of the install that the user saves becomes the
// user's own, which from then on stands in its place. The built-in names are
// the exception: "VisiBone2.pal" and "Websafe.pal" always name the install's
// read-only palettes, never a file of the user's.

#include <string>
#include <vector>

namespace huewright {

// The name of the palette folder, in the install and under the user's data.
constexpr const char* kPaletteFolderName = "Palettes";

struct PaletteFolders {
  std::string user;    // the user's own palettes
  std::string install; // the built-in ones, and any an earlier version kept there

  // The file a palette entry (a file name or a full path) names; a file name
  // that finds no file names the file a save would make.
  std::string path(const std::string& entry) const;
  // The file a save of the entry writes: a file name is written to the
  // user's folder, which is made when missing; a full path is written there.
  std::string pathToWrite(const std::string& entry) const;
  // The entry that names a file: its file name when that finds it, else its
  // full path.
  std::string entry(const std::string& path) const;
  // The chooser's entries: the "*.pal" files of both folders by file name,
  // each name once (without regard to case, the one that name finds), sorted.
  std::vector<std::string> list() const;
};

// The two folders of this user and this program.
PaletteFolders paletteFolders();

} // namespace huewright
