/*
 * Turns header fields into fixed little-endian byte layouts, and converts times between FILETIME
 * ticks and packed DOS words. The encoders write through a pointer that each put call moves on, so
 * the order of the calls is the record layout. The time functions meet at a count of days since
 * 1970 and apply no time zone: a FILETIME here carries local wall-clock time in both directions.
 */
#include "tessaryxml/zip/archive/zip_records.h"

#include <ctime>

namespace tessaryxml {
namespace {

// The pointer is passed by reference and ends 2 bytes further on. Only the low 16 bits of v are
// used: 0x1234 becomes 34 12.
void put16(unsigned char*& p, uint32_t v) {
  *p++ = static_cast<unsigned char>(v);
  *p++ = static_cast<unsigned char>(v >> 8);
}

void put32(unsigned char*& p, uint32_t v) {
  put16(p, v & 0xFFFF);
  put16(p, v >> 16);
}

// A FILETIME tick is 100 nanoseconds.
constexpr uint64_t kTicksPerSecond = 10000000ull;
// Days from 1601-01-01 to 1970-01-01.
constexpr int64_t kDaysTo1970 = 134774;

// Days since 1970-01-01 of a civil date, and back (proleptic Gregorian).
int64_t daysFromCivil(int64_t y, unsigned m, unsigned d) {
  // Years are counted from March, which puts the leap day at the very end; January and February
  // belong to the year before.
  y -= m <= 2;
  const int64_t era = (y >= 0 ? y : y - 399) / 400;
  const unsigned yoe = static_cast<unsigned>(y - era * 400);
  // Day within the March-based year, from 0: 1 March gives 0 and 1 April gives 31.
  const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  // 719468 is the day number of 1970-01-01 counted from 1 March of year 0, so that date gives 0.
  return era * 146097 + static_cast<int64_t>(doe) - 719468;
}

void civilFromDays(int64_t z, int64_t& y, unsigned& m, unsigned& d) {
  z += 719468;
  const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const unsigned doe = static_cast<unsigned>(z - era * 146097);
  // Leap days are taken out before dividing by 365, or the last days of a long cycle would fall
  // into the next year.
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const unsigned mp = (5 * doy + 2) / 153;
  d = doy - (153 * mp + 2) / 5 + 1;
  m = mp < 10 ? mp + 3 : mp - 9;
  // January and February go back to the following calendar year, undoing the shift in
  // daysFromCivil.
  y = static_cast<int64_t>(yoe) + era * 400 + (m <= 2);
}

FILETIME fromTicks(uint64_t ticks) {
  return FILETIME{static_cast<DWORD>(ticks), static_cast<DWORD>(ticks >> 32)};
}

} // namespace

// The writes add up to exactly 30 bytes, so a field added or widened here would overrun out.
// writeLocal calls this twice, with provisional and with final values.
void encodeLocalHeader(const LocalHeaderFields& f, unsigned char out[kLocalHeaderSize]) {
  unsigned char* p = out;
  put32(p, 0x04034b50u);
  put16(p, 20);
  put16(p, f.flags);
  put16(p, f.method);
  put16(p, f.dosTime);
  put16(p, f.dosDate);
  put32(p, f.crc);
  put32(p, f.compressedSize);
  put32(p, f.uncompressedSize);
  put16(p, f.nameLength);
  put16(p, f.extraLength);
}

// These writes total 46 bytes, the full size of out. Name and comment are not included; the caller
// appends them in the lengths given here.
void encodeCentralRecord(const CentralRecordFields& f, unsigned char out[kCentralRecordSize]) {
  unsigned char* p = out;
  put32(p, 0x02014b50u);
  put16(p, f.versionMadeBy);
  put16(p, 20);
  put16(p, f.flags);
  put16(p, f.method);
  put16(p, f.dosTime);
  put16(p, f.dosDate);
  put32(p, f.crc);
  put32(p, f.compressedSize);
  put32(p, f.uncompressedSize);
  put16(p, f.nameLength);
  put16(p, 0); // extra field length
  put16(p, f.commentLength);
  put16(p, 0); // disk number start
  put16(p, f.internalAttributes);
  put32(p, 128); // external attributes: a normal file
  put32(p, f.localHeaderOffset);
}

// Five 32-bit words fill the 20 bytes, with the algorithm at offset 8 and the key bits at offset
// 12.
void encodeAesExtraField(int32_t algorithm, int32_t keyBits,
                         unsigned char out[kAesExtraFieldSize]) {
  unsigned char* p = out;
  put32(p, kAesExtraHeaderId);
  put32(p, 0);
  put32(p, static_cast<uint32_t>(algorithm));
  put32(p, static_cast<uint32_t>(keyBits));
  put32(p, 0);
}

// The first byte in the range decides; a null or empty name falls through to the default.
const char* zipNameCodePage(const char* name, int32_t length) {
  for (int32_t i = 0; name && i < length; ++i) {
    const auto c = static_cast<unsigned char>(name[i]);
    if (c >= 0x80 && c <= 0x9F) return "cp850";
  }
  return "windows-1252";
}

void fileTimeToDosDateTime(const FILETIME& ft, uint16_t& dosDate, uint16_t& dosTime) {
  const uint64_t ticks = (static_cast<uint64_t>(ft.dwHighDateTime) << 32) | ft.dwLowDateTime;
  const int64_t seconds = static_cast<int64_t>(ticks / kTicksPerSecond);
  const int64_t days = seconds / 86400 - kDaysTo1970;
  int64_t secondOfDay = seconds % 86400;
  int64_t y;
  unsigned m, d;
  civilFromDays(days, y, m, d);
  // Years are stored as 7 bits from 1980, so a date outside is moved to the nearest end, with its
  // time of day.
  if (y < 1980) {
    y = 1980, m = 1, d = 1, secondOfDay = 0;
  } else if (y > 2107) {
    y = 2107, m = 12, d = 31, secondOfDay = 86399;
  }
  // 2024-03-15 packs as 44, 3 and 15, giving 0x586F.
  dosDate = static_cast<uint16_t>(((y - 1980) << 9) | (m << 5) | d);
  // Seconds are stored halved, so odd ones are lost: 13:45:31 gives 0x6DAF and reads back as
  // 13:45:30.
  dosTime = static_cast<uint16_t>(((secondOfDay / 3600) << 11) | (((secondOfDay / 60) % 60) << 5) |
                                  ((secondOfDay % 60) / 2));
}

FILETIME dosDateTimeToFileTime(uint16_t dosDate, uint16_t dosTime) {
  const int64_t y = 1980 + (dosDate >> 9);
  // A month or day of 0 is read as 1, so a zero date word gives 1980-01-01.
  const unsigned m = (dosDate >> 5) & 15, d = dosDate & 31;
  const int64_t days = daysFromCivil(y, m == 0 ? 1 : m, d == 0 ? 1 : d) + kDaysTo1970;
  const int64_t seconds =
      days * 86400 + (dosTime >> 11) * 3600 + ((dosTime >> 5) & 63) * 60 + (dosTime & 31) * 2;
  return fromTicks(static_cast<uint64_t>(seconds) * kTicksPerSecond);
}

FILETIME localFileTimeNow() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  // The tm structure counts years from 1900 and months from 0, hence the two corrections.
  const int64_t days = daysFromCivil(local.tm_year + 1900, static_cast<unsigned>(local.tm_mon + 1),
                                     static_cast<unsigned>(local.tm_mday)) +
                       kDaysTo1970;
  const int64_t seconds = days * 86400 + local.tm_hour * 3600 + local.tm_min * 60 + local.tm_sec;
  return fromTicks(static_cast<uint64_t>(seconds) * kTicksPerSecond);
}

} // namespace tessaryxml
