#pragma once

// PwdProtect: the traditional zip stream cipher (three 32-bit keys driven by the password and
// by the plain bytes) and its 12-byte encryption header.

#include <cstdint>

#include "tessaryxml/base/string_buffer.h"

namespace tessaryxml {

class PwdProtect {
public:
  static constexpr int kHeaderSize = 12;

  PwdProtect() = default;
  virtual ~PwdProtect() = default;

  // The bytes are used as they are.
  void setPassword(const char* text) { password_.setString(text ? text : ""); }
  void initKeys();
  void updateKeys(unsigned char byte);
  // In place.
  void encrypt(unsigned char* bytes, int64_t n);
  void decrypt(unsigned char* bytes, int64_t n);
  // Fresh keys from the password, then ten random bytes and the CRC's two top bytes,
  // encrypted; the keys stay where the header left them, ready for the data.
  void makeHeader(uint32_t crc, unsigned char out[kHeaderSize]);
  // Decrypts a copy of the header with the current keys and checks its last byte against the
  // DOS time's high byte (with a data descriptor) or the CRC's top byte.
  bool checkHeader(const unsigned char header[kHeaderSize], uint32_t crc, uint32_t dosTime,
                   bool hasDataDescriptor);

  uint32_t key0() const { return keys_[0]; }
  uint32_t key1() const { return keys_[1]; }
  uint32_t key2() const { return keys_[2]; }

private:
  unsigned char streamByte() const {
    const uint32_t t = (keys_[2] & 0xFFFF) | 2;
    return static_cast<unsigned char>(((t * (t ^ 1)) >> 8) & 0xFF);
  }

  StringBuffer password_;
  uint32_t keys_[3] = {0, 0, 0};
};

} // namespace tessaryxml
