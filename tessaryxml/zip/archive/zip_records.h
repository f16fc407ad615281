#pragma once

// The zip records the entries write (little-endian throughout): the 30-byte local file
// header, the 46-byte central directory record and the component's own 20-byte AES extra
// field; and the DOS date and time words of a FILETIME.

#include <cstdint>

#include "platform/registry/registry.h"

namespace tessaryxml {

constexpr uint32_t kLocalHeaderSize = 30;
constexpr uint32_t kCentralRecordSize = 46;
constexpr uint32_t kAesExtraFieldSize = 20;
constexpr uint32_t kAesExtraHeaderId = 0xab39f277u;

struct LocalHeaderFields {
  uint16_t flags = 0;
  uint16_t method = 0;
  uint16_t dosTime = 0;
  uint16_t dosDate = 0;
  uint32_t crc = 0;
  uint32_t compressedSize = 0;
  uint32_t uncompressedSize = 0;
  uint16_t nameLength = 0;
  uint16_t extraLength = 0;
};

struct CentralRecordFields {
  uint16_t versionMadeBy = 0x0B14;
  uint16_t flags = 0;
  uint16_t method = 0;
  uint16_t dosTime = 0;
  uint16_t dosDate = 0;
  uint32_t crc = 0;
  uint32_t compressedSize = 0;
  uint32_t uncompressedSize = 0;
  uint16_t nameLength = 0;
  uint16_t commentLength = 0;
  uint16_t internalAttributes = 0;
  uint32_t localHeaderOffset = 0;
};

void encodeLocalHeader(const LocalHeaderFields& f, unsigned char out[kLocalHeaderSize]);
void encodeCentralRecord(const CentralRecordFields& f, unsigned char out[kCentralRecordSize]);
void encodeAesExtraField(int32_t algorithm, int32_t keyBits, unsigned char out[kAesExtraFieldSize]);

// "cp850" for a name holding any byte 0x80-0x9F, else "windows-1252".
const char* zipNameCodePage(const char* name, int32_t length);

// FAT date and time words of a FILETIME taken as local time; dates outside 1980-2107 are
// held to those years' ends.
void fileTimeToDosDateTime(const FILETIME& ft, uint16_t& dosDate, uint16_t& dosTime);
FILETIME dosDateTimeToFileTime(uint16_t dosDate, uint16_t dosTime);
// The current local time.
FILETIME localFileTimeNow();

} // namespace tessaryxml
