#pragma once

// CryptHeader: the 24 bytes that may precede encrypted data, little-endian:
//   0  8  magic "tessary" and a NUL (the first 7 bytes identify headered data)
//   8  1  algorithm: 1 AES, 2 Blowfish, 3 Twofish
//   9  1  mode: 1 ECB, anything else CBC
//  10  1  flag, written 1      11  1  flag, written 0
//  12  4  original length of the plain data
//  16  4  key length in bits
//  20  4  reserved, written 0

#include <cstdint>

namespace tessaryxml {

class CryptHeader {
public:
  static constexpr uint32_t kSize = 24;
  static constexpr uint32_t kMagicLength = 7;
  static constexpr uint8_t kAlgorithmAes = 1;
  static constexpr uint8_t kAlgorithmBlowfish = 2;
  static constexpr uint8_t kAlgorithmTwofish = 3;

  // The magic, algorithm 0, mode 0, flags 1 and 0, and zero lengths.
  CryptHeader();
  virtual ~CryptHeader() = default;

  // Takes the header from the front of the bytes; false (header unchanged) when fewer than 24
  // are there. The magic is not checked: recognising headered data is the caller's part.
  bool parse(const void* bytes, uint32_t count);
  static uint32_t size() { return kSize; }
  // True when the bytes begin with the 7 letters of the magic.
  static bool startsWithMagic(const void* bytes, uint32_t count);

  const unsigned char* bytes() const { return bytes_; }
  uint8_t algorithm() const { return bytes_[8]; }
  uint8_t mode() const { return bytes_[9]; }
  uint32_t originalLength() const { return field(12); }
  uint32_t keyLength() const { return field(16); }
  // The key length as the ciphers' setKeyLength takes it: lengths beyond an int count as the
  // largest int, never as negative.
  int keyLengthBits() const {
    const uint32_t bits = keyLength();
    return bits > 0x7FFFFFFF ? 0x7FFFFFFF : static_cast<int>(bits);
  }

  void setAlgorithm(uint8_t algorithm) { bytes_[8] = algorithm; }
  void setMode(uint8_t mode) { bytes_[9] = mode; }
  void setOriginalLength(uint32_t n) { setField(12, n); }
  void setKeyLength(uint32_t bits) { setField(16, bits); }

private:
  uint32_t field(int offset) const;
  void setField(int offset, uint32_t value);

  unsigned char bytes_[kSize];
};

} // namespace tessaryxml
