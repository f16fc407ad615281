#include "huewright/resources/skin_pictures.h"

#include <cstring>
#include <map>
#include <memory>

#include "platform/system/resources.h"

namespace huewright {

namespace {

const char kMagic[8] = {'H', 'W', 'S', 'K', 'I', 'N', '1', '\0'};

struct Archive {
  std::vector<uint8_t> bytes;
  std::map<std::string, SkinEntry> entries;

  explicit Archive(int id) {
    if (!sys::hasResource(id, sys::RT_RCDATA)) return;
    bytes = sys::LoadResData(id, sys::RT_RCDATA);
    std::vector<SkinEntry> list;
    if (parseSkinArchive(bytes.data(), bytes.size(), list))
      for (const SkinEntry& e : list)
        entries.emplace(e.name, e);
  }
};

// Pictures given the same picture drawn at twice the size from another
// archive (a room's scene), held for as long as someone else holds them.
struct TwiceOf {
  int archive;
  std::string name;
  std::weak_ptr<gdi::detail::Bitmap> picture;
};

struct Skin {
  Archive pictures{kSkinResourceId};
  std::map<std::string, gdi::Picture> decoded;
  std::vector<TwiceOf> others;
  Skin();
};

Skin& skin() {
  static Skin s;
  return s;
}

// Read only where the screen shows it.
const Archive& twiceTheSkin() {
  static const Archive a(kSkinTwiceResourceId);
  return a;
}

// Whether the screen shows pictures from those drawn at twice the size: at a
// scale of 2 or 4 ..., or one in between.
bool screenShowsTwice() {
  const int fine = gdi::fineScaleForScreen();
  return fine != 0 && fine % 2 == 0;
}

void addTwice(const Archive& twice, const std::string& name, const gdi::Picture& picture) {
  const auto e = twice.entries.find(name);
  if (e != twice.entries.end()) gdi::addFinePicture(picture, 2, e->second.data, e->second.size);
}

// After a change of the screen's scale, the pictures handed out so far are
// given the pictures drawn at twice the size for it, where they lack them.
void twiceAgain() {
  if (!screenShowsTwice()) return;
  const int fine = gdi::fineScaleForScreen();
  Skin& s = skin();
  for (const auto& [name, picture] : s.decoded)
    if (picture.fineScale() != fine) addTwice(twiceTheSkin(), name, picture);
  std::map<int, Archive> archives;
  std::vector<TwiceOf> alive;
  for (const TwiceOf& o : s.others) {
    std::shared_ptr<gdi::detail::Bitmap> bitmap = o.picture.lock();
    if (!bitmap) continue;
    alive.push_back(o);
    const gdi::Picture picture(std::move(bitmap));
    if (picture.fineScale() == fine) continue;
    const Archive& twice = archives.try_emplace(o.archive, o.archive).first->second;
    addTwice(twice, o.name, picture);
  }
  s.others = std::move(alive);
}

Skin::Skin() {
  gdi::onScreenScaleChange(twiceAgain);
}

uint32_t readLe(const uint8_t* p, int bytes) {
  uint32_t v = 0;
  for (int i = 0; i < bytes; ++i)
    v |= static_cast<uint32_t>(p[i]) << (8 * i);
  return v;
}

} // namespace

bool parseSkinArchive(const uint8_t* data, size_t size, std::vector<SkinEntry>& out) {
  out.clear();
  if (size < 12 || std::memcmp(data, kMagic, 8) != 0) return false;
  const uint32_t count = readLe(data + 8, 4);
  size_t at = 12;
  for (uint32_t i = 0; i < count; ++i) {
    if (size - at < 2) return false; // the name's length
    const size_t nameLength = readLe(data + at, 2);
    at += 2;
    if (size - at < nameLength + 4) return false; // the name and the byte count
    std::string name(reinterpret_cast<const char*>(data + at), nameLength);
    at += nameLength;
    const size_t length = readLe(data + at, 4);
    at += 4;
    if (size - at < length) return false; // the picture's bytes
    out.push_back(SkinEntry{std::move(name), data + at, length});
    at += length;
  }
  return at == size;
}

gdi::Picture skinPicture(const std::string& name) {
  Skin& s = skin();
  if (auto d = s.decoded.find(name); d != s.decoded.end()) return d->second;
  auto e = s.pictures.entries.find(name);
  if (e == s.pictures.entries.end()) return gdi::Picture();
  gdi::Picture p = gdi::PictureFromBytes(e->second.data, e->second.size);
  if (screenShowsTwice()) addTwice(twiceTheSkin(), name, p);
  s.decoded.emplace(name, p);
  return p;
}

void addTwicePictures(int twiceResourceId,
                      const std::vector<std::pair<std::string, gdi::Picture>>& pictures) {
  // Those gone since are forgotten here, so the list holds no more than lives.
  std::vector<TwiceOf>& others = skin().others;
  std::erase_if(others, [](const TwiceOf& o) { return o.picture.expired(); });
  for (const auto& [name, picture] : pictures)
    if (picture.bitmap()) others.push_back(TwiceOf{twiceResourceId, name, picture.bitmap()});
  if (!screenShowsTwice()) return;
  const Archive twice(twiceResourceId);
  for (const auto& [name, picture] : pictures)
    addTwice(twice, name, picture);
}

std::vector<std::string> skinPictureNames() {
  std::vector<std::string> names;
  for (const auto& [name, entry] : skin().pictures.entries)
    names.push_back(name);
  return names;
}

} // namespace huewright
