#pragma once

#include <cstdint>
#include <cstdlib>
#include <memory>

namespace tessaryxml {

// Root of the component's own classes: every object takes the next serial number of the
// module, starting at 100. Nothing reads the number; it tells objects apart in a debugger.
class TessaryObject {
public:
  TessaryObject();
  TessaryObject(const TessaryObject&);
  TessaryObject& operator=(const TessaryObject&) { return *this; }
  virtual ~TessaryObject() = default;

  int32_t serialNumber() const { return serial_; }

private:
  int32_t serial_;
};

// Blocks handed to callers (detached buffers, encoder and decoder results) come from the C
// allocator and go back to it.
struct FreeDeleter {
  void operator()(void* p) const noexcept { std::free(p); }
};
using ByteBlock = std::unique_ptr<unsigned char[], FreeDeleter>;
using CharBlock = std::unique_ptr<char[], FreeDeleter>;

} // namespace tessaryxml
