#pragma once

// The ready sources and sinks: bytes in memory, FILE streams, a DataBuffer, a ring, nowhere.

#include <cstdint>
#include <cstdio>

#include "tessaryxml/base/data_buffer.h"
#include "tessaryxml/zip/pipeline/data_roles.h"
#include "tessaryxml/zip/pipeline/streaming_buffer.h"

namespace tessaryxml {

class MemoryDataSource : public DataSource {
public:
  void setData(const unsigned char* bytes, uint64_t n) {
    data = bytes;
    length = bytes ? n : 0;
    position = 0;
  }
  // A read into the source's own block for its whole length copies nothing and hands the
  // whole block over at once.
  bool read(unsigned char* buffer, uint32_t n, uint32_t& count) override;
  bool atEnd() override { return position >= length; }

  const unsigned char* data = nullptr;
  uint64_t length = 0;
  uint64_t position = 0;
};

class FileDataSource : public DataSource {
public:
  explicit FileDataSource(FILE* file = nullptr) : stream(file) {}
  bool read(unsigned char* buffer, uint32_t n, uint32_t& count) override;
  bool atEnd() override;

  FILE* stream; // borrowed; dropped (not closed) at its end
};

class NullDataSink : public DataSink {
public:
  bool write(const unsigned char* bytes, uint32_t n) override;
  uint64_t pendingBytes() override { return 0; }
  bool freeSpace(uint32_t& free) override {
    free = 999999999;
    return true;
  }
};

class FileDataSink : public DataSink {
public:
  explicit FileDataSink(FILE* file = nullptr) : stream(file) {}
  bool write(const unsigned char* bytes, uint32_t n) override;
  uint64_t pendingBytes() override { return 0; }
  bool freeSpace(uint32_t& free) override {
    free = 999999999;
    return true;
  }

  FILE* stream; // borrowed
};

class DataBufferSink : public DataSink {
public:
  explicit DataBufferSink(DataBuffer* target = nullptr) : buffer(target) {}
  // total and progress are left alone.
  bool write(const unsigned char* bytes, uint32_t n) override;
  uint64_t pendingBytes() override { return 0; }
  bool freeSpace(uint32_t& free) override {
    free = 2147483647;
    return true;
  }
  // Lends the buffer's spare room, grown by half its length at least when it has less than
  // want; every byte the buffer held lies in front of it. Null when it cannot grow.
  unsigned char* lend(uint32_t want, uint32_t& room, uint64_t& history) override;
  bool commit(uint32_t n) override;

  DataBuffer* buffer; // borrowed
};

// A sink holding what it takes in a ring, from which the stage that owns it reads.
class MemoryDataSink : public DataSink {
public:
  explicit MemoryDataSink(int32_t ringSize) { ring.init(ringSize); }
  // Takes what fits; true only when all n bytes were taken.
  bool write(const unsigned char* bytes, uint32_t n) override;
  uint64_t pendingBytes() override { return ring.heldBytes(); }
  bool freeSpace(uint32_t& free) override {
    free = ring.freeBytes();
    return free > 0;
  }

  StreamingBuffer ring;
};

} // namespace tessaryxml
