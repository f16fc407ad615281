#pragma once

#include <cstdint>

#include "platform/com/types.h"
#include "tessaryxml/base/string_buffer.h"

namespace tessaryxml {

// Turns the error text of a failing member into the calling thread's COM error object.
class RichErrorInfo {
public:
  RichErrorInfo() : guid_(GUID_NULL) {}
  virtual ~RichErrorInfo() = default;

  void setGuid(const GUID& guid) { guid_ = guid; }
  void setSource(const char* source) { source_.setString(source); }
  // Makes an error object with the description, the identifier and the source (in that
  // order) the thread's error information. Never fails outward: answers the HRESULT of the
  // error object's creation, S_OK once it is set, and 0 after any fault on the way.
  int32_t raise(const StringBuffer& description);

  const GUID& guid() const { return guid_; }
  const StringBuffer& source() const { return source_; }

private:
  GUID guid_;
  StringBuffer source_;
};

} // namespace tessaryxml
