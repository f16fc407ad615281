#pragma once

// ClsBase: the common base of the facade objects through which the XML object reaches the
// zip and cipher layers. Each such object carries its own log.

#include "tessaryxml/log/logger.h"

namespace tessaryxml {

class ClsBase {
public:
  ClsBase() = default;
  ClsBase(const ClsBase&) = delete;
  ClsBase& operator=(const ClsBase&) = delete;
  virtual ~ClsBase() = default;

  Logger& log() { return log_; }

protected:
  Logger log_;
};

} // namespace tessaryxml
