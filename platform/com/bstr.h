#pragma once
// Length-prefixed UTF-16 strings. A BSTR points at the first character; the
// four bytes before it hold the length in bytes, and a NUL character follows
// the text. A null BSTR and an empty one are different values.

#include <string>
#include <string_view>
#include <utility>

#include "platform/com/types.h"

extern "C" {
BSTR SysAllocString(const OLECHAR* psz);
// len characters copied from psz, or left zero when psz is null.
BSTR SysAllocStringLen(const OLECHAR* psz, UINT len);
// len bytes copied from psz (zero when null), then a NUL character.
BSTR SysAllocStringByteLen(const char* psz, UINT len);
void SysFreeString(BSTR bstr);
UINT SysStringLen(BSTR bstr);
UINT SysStringByteLen(BSTR bstr);
}

namespace com {

// Owns one BSTR, so client code never frees by hand.
class Bstr {
public:
  Bstr() = default;
  explicit Bstr(std::u16string_view text)
      : s_(SysAllocStringLen(text.data(), static_cast<UINT>(text.size()))) {}
  // Takes over a BSTR someone handed us.
  static Bstr attach(BSTR s) {
    Bstr b;
    b.s_ = s;
    return b;
  }
  Bstr(const Bstr& other) : s_(other.s_ ? SysAllocStringLen(other.s_, other.length()) : nullptr) {}
  Bstr(Bstr&& other) noexcept : s_(std::exchange(other.s_, nullptr)) {}
  Bstr& operator=(Bstr other) noexcept {
    std::swap(s_, other.s_);
    return *this;
  }
  ~Bstr() { SysFreeString(s_); }

  BSTR get() const { return s_; }
  // For an [out] BSTR* argument: frees what is held first.
  BSTR* out() {
    SysFreeString(std::exchange(s_, nullptr));
    return &s_;
  }
  BSTR detach() { return std::exchange(s_, nullptr); }
  bool isNull() const { return s_ == nullptr; }
  UINT length() const { return SysStringLen(s_); }
  std::u16string_view view() const { return s_ ? std::u16string_view(s_, length()) : u""; }

private:
  BSTR s_ = nullptr;
};

// UTF-8 (our ANSI code page) to and from UTF-16; ill-formed input becomes
// U+FFFD rather than being dropped.
std::u16string toUtf16(std::string_view utf8);
std::string toUtf8(std::u16string_view utf16);

} // namespace com
