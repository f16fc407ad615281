/*
 * Feeds each inspected chunk to a running CRC and, if asked, a histogram; beginStream restarts
 * both.
 */
#include "tessaryxml/zip/pipeline/crc_processor.h"

namespace tessaryxml {

void CrcProcessor::beginStream() {
  PassThroughProcessor::beginStream();
  ascii.reset();
  crc_.begin();
}

void CrcProcessor::inspect(const unsigned char* bytes, uint32_t n) {
  crc_.update(bytes, n);
  if (histogram) ascii.count(bytes, n);
}

} // namespace tessaryxml
