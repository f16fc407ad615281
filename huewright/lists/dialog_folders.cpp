/*
 * Keeps one folder per kind of file in shellState.dialogFolders: rememberDialogChoice writes the
 * slot and dialogFolder reads it, turning to firstFolder when the slot is empty or its folder is
 * gone. withExtension shares none of this state and works on the name alone.
 */
#include "huewright/lists/dialog_folders.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <filesystem>
#include <system_error>

#include "huewright/lists/palette_folders.h"
#include "platform/system/files.h"

namespace huewright {

namespace fs = std::filesystem;

namespace {

std::string firstFolder(FileKind kind) {
  switch (kind) {
  case FileKind::Palettes:
    return sys::makeUserFolder(kPaletteFolderName);
  case FileKind::Sessions:
  case FileKind::Schemes:
    return sys::makeUserFolder("Sessions");
  case FileKind::WebPages:
  case FileKind::Documents:
  case FileKind::Pictures:
    break;
  }
  return sys::makeUserFolder("");
}

} // namespace

std::string dialogFolder(FileKind kind) {
  const std::string& last = shellState.dialogFolders[static_cast<size_t>(kind)];
  // With an error code, a folder that cannot be examined counts as missing instead of throwing.
  std::error_code ec;
  if (!last.empty() && fs::is_directory(last, ec)) return last;
  return firstFolder(kind);
}

void rememberDialogChoice(FileKind kind, const std::string& chosenFile) {
  if (chosenFile.empty()) return;
  std::error_code ec;
  // Made absolute so that a later change of working directory cannot move it; "/a/b/../c/x.dat" is
  // remembered as "/a/c".
  const fs::path file = fs::absolute(sys::resolvePath(chosenFile), ec).lexically_normal();
  shellState.dialogFolders[static_cast<size_t>(kind)] = file.parent_path().string();
}

std::string withExtension(const std::string& name, std::string_view extension) {
  // The length test comes first, since the subtraction below would otherwise start before the
  // name. "Sky.DAT" stays as it is, "Sky" becomes "Sky.dat".
  const bool has =
      name.size() >= extension.size() &&
      std::equal(extension.begin(), extension.end(),
                 name.end() - static_cast<std::ptrdiff_t>(extension.size()), [](char a, char b) {
                   return std::tolower(static_cast<unsigned char>(a)) ==
                          std::tolower(static_cast<unsigned char>(b));
                 });
  return has ? name : name + std::string(extension);
}

} // namespace huewright
