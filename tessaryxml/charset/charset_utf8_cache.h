#pragma once
// Utf8Cache: what converting each single UTF-8 character gave during one conversion job, or
// that it could not be converted. A trie keyed by the character's bytes, one level per byte;
// keys are whole characters, so no key is a prefix of another.

#include <cstdint>
#include <memory>

#include "tessaryxml/charset/charset_mbstring.h"

namespace tessaryxml {

class Utf8Base {
public:
  virtual ~Utf8Base() = default;
  virtual void markUnconvertible(const uint8_t* key, int keyLength) = 0;
  virtual void store(const uint8_t* key, int keyLength, const uint8_t* bytes, int length) = 0;
  // 1 found, -1 marked unconvertible, 0 absent.
  virtual int lookup(const uint8_t* key, int keyLength, uint8_t* bytes, int& length) const = 0;
};

class Utf8Tree : public Utf8Base {
public:
  void markUnconvertible(const uint8_t* key, int keyLength) override;
  void store(const uint8_t* key, int keyLength, const uint8_t* bytes, int length) override;
  int lookup(const uint8_t* key, int keyLength, uint8_t* bytes, int& length) const override;

private:
  // The child for the next key byte; the leaf for the last one.
  std::unique_ptr<Utf8Base> children_[256];
};

class Utf8Result : public Utf8Base, public MbChar {
public:
  explicit Utf8Result(bool unconvertible) : unconvertible_(unconvertible) {}
  void markUnconvertible(const uint8_t*, int) override {}
  void store(const uint8_t*, int, const uint8_t*, int) override {}
  int lookup(const uint8_t* key, int keyLength, uint8_t* bytes, int& length) const override;

private:
  bool unconvertible_;
};

class Utf8Cache {
public:
  // The key is one character, 1..6 bytes; a longer or empty key is ignored.
  int lookup(const uint8_t* key, int keyLength, uint8_t* bytes, int& length) const;
  // The first stored result stays. Results longer than six bytes are not kept.
  void store(const uint8_t* key, int keyLength, const uint8_t* bytes, int length);
  void markUnconvertible(const uint8_t* key, int keyLength);

private:
  Utf8Tree root_;
};

} // namespace tessaryxml
