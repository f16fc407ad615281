#pragma once
// The design pictures of the program's windows, drawn at build time by the
// skin generator and compiled in as one archive. Pictures are named
// "<form>/<control>" or "<form>/<control>(<index>)" ("Form1/Image11(2)",
// "Form1/Background"); a form takes its pictures by those names.

#include <cstdint>
#include <string>
#include <vector>

#include "platform/gdi/picture.h"

namespace huewright {

// The archive's resource id (RT_RCDATA).
constexpr int kSkinResourceId = 900;

// The picture of that name; an empty picture when the skin has none.
gdi::Picture skinPicture(const std::string& name);
bool hasSkinPicture(const std::string& name);
std::vector<std::string> skinPictureNames();

// Reads an archive block: false for a block that is damaged or cut short.
struct SkinEntry {
  std::string name;
  const uint8_t* data;
  size_t size;
};
bool parseSkinArchive(const uint8_t* data, size_t size, std::vector<SkinEntry>& out);

} // namespace huewright
