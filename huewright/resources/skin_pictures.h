#pragma once
// The design pictures of the program's windows, drawn at build time by the
// skin generator and compiled in as one archive. Pictures are named
// "<form>/<control>" or "<form>/<control>(<index>)" ("Form1/Image11(2)",
// "Form1/Background"); a form takes its pictures by those names.

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "platform/gdi/picture.h"

namespace huewright {

// The archive's resource id (RT_RCDATA), and that of the same pictures drawn
// at twice the size, for screens of two (or four ...) device pixels to a pixel.
constexpr int kSkinResourceId = 900;
constexpr int kSkinTwiceResourceId = 901;

// The picture of that name; an empty picture when the skin has none. On a
// screen of scale 2, or one in between, it is shown as drawn at twice the
// size, now and after a change of the screen's scale.
gdi::Picture skinPicture(const std::string& name);

// Gives each picture the one of the same name in the archive of the pictures
// drawn at twice the size (RT_RCDATA twiceResourceId), where the screen
// shows them (a scale of 2 or 4 ..., or one in between), and again after a
// change of the screen's scale while the picture lives; elsewhere the archive
// is not read.
void addTwicePictures(int twiceResourceId,
                      const std::vector<std::pair<std::string, gdi::Picture>>& pictures);
std::vector<std::string> skinPictureNames();

// Reads an archive block: false for a block that is damaged or cut short.
struct SkinEntry {
  std::string name;
  const uint8_t* data;
  size_t size;
};
bool parseSkinArchive(const uint8_t* data, size_t size, std::vector<SkinEntry>& out);

} // namespace huewright
