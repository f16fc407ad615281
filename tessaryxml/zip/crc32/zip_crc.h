#pragma once

// ZipCRC: the CRC-32 of zip archives (reflected polynomial 0xEDB88320, register starting at
// all ones, result inverted). Its tables are built by the compiler (crc_tables.h). Updates
// take one of three paths over the same register: through the tables on any processor,
// sixteen bytes at a time, and long runs as four streams side by side; or, from sixteen bytes
// on x86-64 processors with carry-less multiplication, by folding blocks of 16 bytes, 64 at a
// time, or 128 at a time where the processor multiplies 256-bit vectors (chosen at run time,
// by the first update).

#include <cstddef>
#include <cstdint>

namespace tessaryxml {

class ZipCRC {
public:
  ZipCRC() = default;
  virtual ~ZipCRC() = default;

  void begin() { reg_ = 0xFFFFFFFFu; }
  // A null pointer changes nothing. Inline, so that a short update costs the caller one call
  // straight into the chosen path.
  void update(const void* bytes, size_t n) {
    if (bytes) reg_ = updateRegister(reg_, static_cast<const unsigned char*>(bytes), n);
  }
  // The register stays as it is, so more bytes may follow.
  uint32_t result() const { return ~reg_; }

  // One step of the register with one byte (used by the traditional zip cipher's keys).
  static uint32_t step(uint32_t reg, unsigned char byte);
  // The 256-entry byte table.
  static const uint32_t* table();

  // The three paths, register in and out, for any n: by tables, by folding (only where
  // foldingAvailable answers true) and by wide folding (where wideFoldingAvailable does).
  static uint32_t updateByTables(uint32_t reg, const unsigned char* p, size_t n);
  static uint32_t updateByFolding(uint32_t reg, const unsigned char* p, size_t n);
  static uint32_t updateByWideFolding(uint32_t reg, const unsigned char* p, size_t n);
  static bool foldingAvailable();
  static bool wideFoldingAvailable();

private:
  // The register moved over n bytes by the fastest path this processor has (chosen by the
  // first call).
  static uint32_t updateRegister(uint32_t reg, const unsigned char* p, size_t n);

  uint32_t reg_ = 0;
};

} // namespace tessaryxml
