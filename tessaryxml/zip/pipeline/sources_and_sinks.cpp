/*
 * Moves bytes between memory, FILE streams, a DataBuffer and a ring behind common read and write
 * calls. Sources report the size of a read in count, apart from its success. The DataBuffer sink
 * can also be filled in place, by lend and then commit.
 */
#include "tessaryxml/zip/pipeline/sources_and_sinks.h"

#include <algorithm>
#include <cstring>

namespace tessaryxml {

bool MemoryDataSource::read(unsigned char* buffer, uint32_t n, uint32_t& count) {
  count = 0;
  if (buffer && buffer == data && n == length) {
    // The block is handed over whole, so this works only before anything has been read.
    if (position != 0) return false;
    count = n;
    position = length;
    total += n;
    advanceProgress(n);
    return true;
  }
  // A read at the end fails instead of giving 0 bytes, so callers ask atEnd first.
  if (position >= length || !buffer) return false;
  const uint32_t k = static_cast<uint32_t>(std::min<uint64_t>(n, length - position));
  std::memcpy(buffer, data + position, k);
  position += k;
  total += k;
  advanceProgress(k);
  count = k;
  return true;
}

bool FileDataSource::read(unsigned char* buffer, uint32_t n, uint32_t& count) {
  count = 0;
  if (n == 0 || !buffer) return false;
  // No stream counts as an ordinary end: success with a count of 0.
  if (!stream) return true;
  const size_t got = std::fread(buffer, 1, n, stream);
  if (got > 0) {
    total += got;
    advanceProgress(static_cast<uint32_t>(got));
    count = static_cast<uint32_t>(got);
    return true;
  }
  // A read error is not the end of the data: it fails instead of ending the stream early.
  if (std::ferror(stream)) return false;
  stream = nullptr;
  return true;
}

bool FileDataSource::atEnd() {
  if (!stream) return true;
  // feof turns true only after a read has hit the end, so a file that exactly fills its last read
  // needs one more, which gives 0 bytes.
  if (std::feof(stream)) {
    stream = nullptr;
    return true;
  }
  return false;
}

bool NullDataSink::write(const unsigned char*, uint32_t n) {
  total += n;
  advanceProgress(n);
  return true;
}

bool FileDataSink::write(const unsigned char* bytes, uint32_t n) {
  if (!stream) return false;
  if (n == 0) return true;
  if (!bytes) return false;
  if (std::fwrite(bytes, 1, n, stream) < n) return false;
  advanceProgress(n);
  total += n;
  return true;
}

bool DataBufferSink::write(const unsigned char* bytes, uint32_t n) {
  if (!buffer) return false;
  if (n == 0) return true;
  if (!bytes) return false;
  // DataBuffer::append answers the old length when it cannot grow.
  const uint32_t before = buffer->getSize();
  return buffer->append(bytes, n) == before + n;
}

unsigned char* DataBufferSink::lend(uint32_t want, uint32_t& room, uint64_t& history) {
  room = 0;
  history = 0;
  if (!buffer) return nullptr;
  const uint64_t size = buffer->getSize();
  const uint64_t most = UINT32_MAX;
  // With 1000 bytes held, a capacity of 1040 and want 100, only 40 are spare: it asks for 1500
  // first and, if refused, for 1100.
  if (buffer->capacity() - size < want || buffer->isBorrowed()) {
    const uint64_t grown = std::min(most, std::max(size + want, size + size / 2));
    if (grown == size || !buffer->ensureCapacity(static_cast<uint32_t>(grown))) {
      const uint64_t exact = std::min(most, size + want);
      if (exact == size || !buffer->ensureCapacity(static_cast<uint32_t>(exact))) return nullptr;
    }
  }
  unsigned char* block = buffer->mutableData();
  if (!block) return nullptr;
  room = buffer->capacity() - static_cast<uint32_t>(size);
  history = size;
  return block + size;
}

bool DataBufferSink::commit(uint32_t n) {
  if (!buffer) return n == 0;
  // The sum is 64-bit so that it cannot wrap round and pass the capacity check.
  const uint64_t size = uint64_t{buffer->getSize()} + n;
  return size <= buffer->capacity() && buffer->setLength(static_cast<uint32_t>(size));
}

bool MemoryDataSink::write(const unsigned char* bytes, uint32_t n) {
  // With 30 bytes free, a write of 50 stores 30, adds 30 to total and answers false.
  const uint32_t taken = ring.write(bytes, n);
  total += taken;
  advanceProgress(taken);
  return taken == n;
}

} // namespace tessaryxml
