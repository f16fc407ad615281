#pragma once

#include <cstdint>

namespace tessaryxml {

// The sink through which the library core reports the progress of long operations; the XML
// object implements it and raises its ParsePercentDone event.
class FireComEvent {
public:
  virtual ~FireComEvent() = default;
  virtual int32_t fireEvent(int32_t eventId, int32_t subId, int32_t percent, void* extra) = 0;
};

} // namespace tessaryxml
