#pragma once

// ZipDecodeProcessor: passes its input on unchanged, removing traditional zip encryption on
// the way when a PwdProtect is attached.

#include "tessaryxml/zip/pipeline/pass_through_processor.h"
#include "tessaryxml/zip/traditional/pwd_protect.h"

namespace tessaryxml {

class ZipDecodeProcessor : public PassThroughProcessor {
public:
  const char* processorName() const override { return "PassThruProcessor"; }

  PwdProtect* pwd = nullptr; // borrowed; keys already past the encryption header

protected:
  void transform(unsigned char* bytes, uint32_t n) override {
    if (pwd) pwd->decrypt(bytes, n);
  }
};

} // namespace tessaryxml
