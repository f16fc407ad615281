#include "platform/charset/converter.h"

#include <cerrno>
#include <iconv.h>

#include "platform/charset/utf.h"

namespace charset {
namespace {

constexpr char kUtf16leName[] = "UTF-16LE";

void appendSwapped(const char* in, size_t n, std::string& out) {
  const size_t old = out.size();
  out.resize(old + (n & ~size_t{1}));
  char* dst = out.data() + old;
  for (size_t i = 0; i + 1 < n; i += 2) {
    dst[i] = in[i + 1];
    dst[i + 1] = in[i];
  }
}

class IconvHandle {
public:
  IconvHandle(const char* to, const char* from) : cd_(iconv_open(to, from)) {}
  ~IconvHandle() {
    if (valid()) iconv_close(cd_);
  }
  IconvHandle(const IconvHandle&) = delete;
  IconvHandle& operator=(const IconvHandle&) = delete;
  bool valid() const { return cd_ != reinterpret_cast<iconv_t>(-1); }
  iconv_t get() const { return cd_; }

private:
  iconv_t cd_;
};

// Runs one whole conversion through iconv, appending to out. Lenient runs (decoders, whose
// output is UTF-16LE) write U+FFFD for a byte they cannot decode and go on with the next one;
// strict runs fail, restoring out.
bool runIconv(iconv_t cd, const char* in, size_t n, std::string& out, bool lenient) {
  const size_t start = out.size();
  size_t used = start;
  out.resize(start + n * 2 + 16);
  iconv(cd, nullptr, nullptr, nullptr, nullptr); // initial shift state

  char* src = const_cast<char*>(in);
  size_t srcLeft = n;
  bool flushing = false;
  for (;;) {
    char* dst = out.data() + used;
    size_t dstLeft = out.size() - used;
    const size_t rc = flushing ? iconv(cd, nullptr, nullptr, &dst, &dstLeft)
                               : iconv(cd, &src, &srcLeft, &dst, &dstLeft);
    const int error = errno;
    used = static_cast<size_t>(dst - out.data());
    if (rc != static_cast<size_t>(-1)) {
      if (flushing) break;
      flushing = true; // write what a stateful converter still holds
      continue;
    }
    if (error == E2BIG) {
      out.resize(out.size() * 2);
      continue;
    }
    if (!lenient || flushing) {
      out.resize(start);
      return false;
    }
    if (out.size() - used < 2) out.resize(out.size() * 2);
    out[used++] = static_cast<char>(0xFD);
    out[used++] = static_cast<char>(0xFF);
    if (error == EILSEQ) {
      ++src;
      --srcLeft;
    } else {
      srcLeft = 0; // EINVAL: a sequence cut off by the end of the input
    }
  }
  out.resize(used);
  return true;
}

} // namespace

// One half of a conversion: a code page to UTF-16LE (a decoder) or back (an encoder).
class Converter::Side {
public:
  enum class Kind { Utf16BE, Utf8, Iconv };

  static std::unique_ptr<Side> create(uint32_t codePage, bool decoding) {
    if (codePage == kUtf16BE) return std::unique_ptr<Side>(new Side(Kind::Utf16BE, decoding));
    if (codePage == kUtf8) return std::unique_ptr<Side>(new Side(Kind::Utf8, decoding));
    const char* name = iconvName(codePage);
    if (!name) return nullptr;
    std::unique_ptr<Side> side(new Side(Kind::Iconv, decoding));
    side->iconv_ = std::make_unique<IconvHandle>(decoding ? kUtf16leName : name,
                                                 decoding ? name : kUtf16leName);
    if (!side->iconv_->valid()) return nullptr;
    return side;
  }

  bool run(const char* in, size_t n, std::string& out) {
    switch (kind_) {
    case Kind::Utf16BE:
      appendSwapped(in, n, out);
      return true;
    case Kind::Utf8:
      if (decoding_)
        appendUtf8AsUtf16le(in, n, out);
      else
        appendUtf16leAsUtf8(in, n, out);
      return true;
    case Kind::Iconv:
      return runIconv(iconv_->get(), in, decoding_ ? n : n & ~size_t{1}, out, decoding_);
    }
    return false;
  }

private:
  Side(Kind kind, bool decoding) : kind_(kind), decoding_(decoding) {}

  Kind kind_;
  bool decoding_;
  std::unique_ptr<IconvHandle> iconv_;
};

Converter::Converter(uint32_t from, uint32_t to, std::unique_ptr<Side> decoder,
                     std::unique_ptr<Side> encoder)
    : from_(from), to_(to), decoder_(std::move(decoder)), encoder_(std::move(encoder)) {}

Converter::~Converter() = default;

std::unique_ptr<Converter> Converter::create(uint32_t from, uint32_t to) {
  if (!hasConverter(from) || !hasConverter(to)) return nullptr;
  std::unique_ptr<Side> decoder;
  std::unique_ptr<Side> encoder;
  if (from != to) {
    if (from != kUtf16LE && !(decoder = Side::create(from, true))) return nullptr;
    if (to != kUtf16LE && !(encoder = Side::create(to, false))) return nullptr;
  }
  return std::unique_ptr<Converter>(
      new Converter(from, to, std::move(decoder), std::move(encoder)));
}

bool Converter::convert(const char* in, size_t n, std::string& out) {
  if (from_ == to_) {
    out.append(in, n);
    return true;
  }
  if (!encoder_) return decoder_->run(in, n, out);
  if (!decoder_) return encoder_->run(in, n, out);
  std::string units;
  return decoder_->run(in, n, units) && encoder_->run(units.data(), units.size(), out);
}

bool toUtf16(uint32_t codePage, const char* in, size_t n, std::string& out) {
  const auto converter = Converter::create(codePage, kUtf16LE);
  return converter && converter->convert(in, n, out);
}

bool fromUtf16(uint32_t codePage, const char* in, size_t n, std::string& out) {
  const auto converter = Converter::create(kUtf16LE, codePage);
  return converter && converter->convert(in, n, out);
}

} // namespace charset
