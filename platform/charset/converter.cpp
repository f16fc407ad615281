// A conversion is a decoder (the source page to UTF-16LE) and an encoder (UTF-16LE to the
// target page), each served by the library the code-page table names. Where one side is UTF-8
// and the other is served by glibc or ICU, that library converts in one step instead, as it
// does fastest; a strict one-step conversion that fails is tried again through UTF-16, so that
// both paths answer the same. Decoders of the composing pages run without the one step, since
// their output is composed to normalization form C.

#include "platform/charset/converter.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <iconv.h>
#include <map>
#include <mutex>
#include <unicode/uchar.h>
#include <unicode/ucnv.h>
#include <unicode/ucnv_err.h>
#include <unordered_map>
#include <vector>

#include "platform/charset/compose.h"
#include "platform/charset/generated_tables.h"
#include "platform/charset/utf.h"

namespace charset {
namespace {

constexpr char kUtf16leName[] = "UTF-16LE";
constexpr char kUtf8Name[] = "UTF-8";
constexpr char kUtf16Replacement[] = "\xFD\xFF";
constexpr char kUtf8Replacement[] = "\xEF\xBF\xBD";

void appendUnit(std::string& out, char16_t unit) {
  out.push_back(static_cast<char>(unit & 0xFF));
  out.push_back(static_cast<char>(unit >> 8));
}

void appendSwapped(const char* in, size_t n, std::string& out) {
  const size_t old = out.size();
  out.resize(old + (n & ~size_t{1}));
  char* dst = out.data() + old;
  for (size_t i = 0; i + 1 < n; i += 2) {
    dst[i] = in[i + 1];
    dst[i + 1] = in[i];
  }
}

} // namespace

// One half of a conversion (or, for the one-step paths, the whole of it).
class Converter::Side {
public:
  virtual ~Side() = default;
  // Appends the conversion of n bytes; false (out as it was) when a strict side meets a
  // character it cannot write.
  virtual bool run(const char* in, size_t n, std::string& out) = 0;
};

namespace {

class Utf16BESide : public Converter::Side {
public:
  bool run(const char* in, size_t n, std::string& out) override {
    appendSwapped(in, n, out);
    return true;
  }
};

class Utf8Side : public Converter::Side {
public:
  explicit Utf8Side(bool decoding) : decoding_(decoding) {}
  bool run(const char* in, size_t n, std::string& out) override {
    if (decoding_)
      appendUtf8AsUtf16le(in, n, out);
    else
      appendUtf16leAsUtf8(in, n & ~size_t{1}, out);
    return true;
  }

private:
  bool decoding_;
};

// glibc iconv. Lenient runs (decoders) write the replacement character for a byte they cannot
// decode and go on with the next one; strict runs fail, restoring out. Stateful encodings are
// reset before and flushed after every run.
class IconvSide : public Converter::Side {
public:
  IconvSide(const char* to, const char* from, const char* replacement, bool inputIsUtf16)
      : cd_(iconv_open(to, from)), replacement_(replacement), inputIsUtf16_(inputIsUtf16) {}
  ~IconvSide() override {
    if (valid()) iconv_close(cd_);
  }
  bool valid() const { return cd_ != reinterpret_cast<iconv_t>(-1); }

  bool run(const char* in, size_t n, std::string& out) override {
    if (inputIsUtf16_) n &= ~size_t{1};
    const bool lenient = replacement_ != nullptr;
    const size_t start = out.size();
    size_t used = start;
    out.resize(start + n * 2 + 16);
    iconv(cd_, nullptr, nullptr, nullptr, nullptr); // initial shift state

    char* src = const_cast<char*>(in);
    size_t srcLeft = n;
    bool flushing = false;
    for (;;) {
      char* dst = out.data() + used;
      size_t dstLeft = out.size() - used;
      const size_t rc = flushing ? iconv(cd_, nullptr, nullptr, &dst, &dstLeft)
                                 : iconv(cd_, &src, &srcLeft, &dst, &dstLeft);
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
      const size_t length = std::char_traits<char>::length(replacement_);
      if (out.size() - used < length) out.resize(out.size() * 2);
      out.replace(used, length, replacement_, length);
      used += length;
      if (error == EILSEQ && srcLeft > 0) {
        ++src;
        --srcLeft;
      } else {
        // EINVAL: a sequence cut off by the end of the input; or a converter that rejects
        // what it held back once the input is all taken.
        srcLeft = 0;
      }
    }
    out.resize(used);
    return true;
  }

private:
  iconv_t cd_;
  const char* replacement_; // null: strict
  bool inputIsUtf16_;
};

// Stops a conversion from Unicode at any character the page cannot hold. ICU's own stopping
// callback skips default-ignorable characters silently, which would lose them unreported.
void stopAtUnmappable(const void*, UConverterFromUnicodeArgs*, const UChar*, int32_t, UChar32,
                      UConverterCallbackReason reason, UErrorCode* error) {
  if (reason <= UCNV_IRREGULAR) *error = U_INVALID_CHAR_FOUND;
}

// Stops a conversion to Unicode at any byte sequence it cannot read (the UTF-8 side of a
// strict one-step conversion).
void stopAtIllegal(const void*, UConverterToUnicodeArgs*, const char*, int32_t,
                   UConverterCallbackReason reason, UErrorCode* error) {
  if (reason <= UCNV_IRREGULAR) *error = U_ILLEGAL_CHAR_FOUND;
}

struct IcuCloser {
  void operator()(UConverter* converter) const { ucnv_close(converter); }
};
using IcuConverter = std::unique_ptr<UConverter, IcuCloser>;

// Opens an ICU converter: decoders substitute U+FFFD (ICU's default), encoders are strict.
IcuConverter openIcu(const char* name, bool strictDecoding = false) {
  UErrorCode error = U_ZERO_ERROR;
  IcuConverter converter(ucnv_open(name, &error));
  if (U_FAILURE(error)) return nullptr;
  ucnv_setFromUCallBack(converter.get(), stopAtUnmappable, nullptr, nullptr, nullptr, &error);
  if (strictDecoding)
    ucnv_setToUCallBack(converter.get(), stopAtIllegal, nullptr, nullptr, nullptr, &error);
  return U_SUCCESS(error) ? std::move(converter) : nullptr;
}

// Runs one ICU conversion into `out` after `start`, with `room` units to begin with. On overflow
// the room doubles and `step` goes on where it stopped: ICU keeps its place in the input (and
// in a pivot). `step` writes from `dst` up to `limit`, moves `dst` past what it wrote and
// answers ICU's error. A failure leaves `out` as it was before `start`.
template <class Text, class Step>
bool convertGrowing(Text& out, size_t start, size_t room, Step step) {
  out.resize(start + room);
  for (size_t used = start;;) {
    auto* dst = out.data() + used;
    const UErrorCode error = step(dst, out.data() + out.size());
    used = static_cast<size_t>(dst - out.data());
    if (error == U_BUFFER_OVERFLOW_ERROR) {
      out.resize(out.size() + (out.size() - start) + 16);
      continue;
    }
    if (U_FAILURE(error)) {
      out.resize(start);
      return false;
    }
    out.resize(used);
    return true;
  }
}

// ICU, between a page and UTF-16LE.
class IcuSide : public Converter::Side {
public:
  IcuSide(IcuConverter converter, bool decoding)
      : converter_(std::move(converter)), decoding_(decoding) {}

  bool run(const char* in, size_t n, std::string& out) override {
    UConverter* cnv = converter_.get();
    ucnv_reset(cnv);
    if (decoding_) {
      const char* src = in;
      std::u16string units;
      const bool ok = convertGrowing(units, 0, n + 16, [&](char16_t*& dst, char16_t* limit) {
        UErrorCode error = U_ZERO_ERROR;
        ucnv_toUnicode(cnv, &dst, limit, &src, in + n, nullptr, true, &error);
        return error;
      });
      if (ok) out.append(reinterpret_cast<const char*>(units.data()), units.size() * 2);
      return ok;
    }
    if (n < 2) return true; // no whole unit: nothing to write
    std::u16string units(n / 2, u'\0');
    std::memcpy(units.data(), in, n & ~size_t{1});
    const UChar* src = units.data();
    const UChar* const end = src + units.size();
    return convertGrowing(out, out.size(), units.size() * 2 + 16, [&](char*& dst, char* limit) {
      UErrorCode error = U_ZERO_ERROR;
      ucnv_fromUnicode(cnv, &dst, limit, &src, end, nullptr, true, &error);
      return error;
    });
  }

private:
  IcuConverter converter_;
  bool decoding_;
};

// ICU in one step between a page and UTF-8, pivoting through a buffer of its own.
class IcuUtf8Side : public Converter::Side {
public:
  IcuUtf8Side(IcuConverter to, IcuConverter from) : to_(std::move(to)), from_(std::move(from)) {}

  bool run(const char* in, size_t n, std::string& out) override {
    UChar pivot[1024];
    UChar* pivotSource = pivot;
    UChar* pivotTarget = pivot;
    const char* src = in;
    bool reset = true;
    // Room for the common case; a longer result grows the buffer.
    return convertGrowing(out, out.size(), n + n / 2 + 16, [&](char*& dst, char* limit) {
      UErrorCode error = U_ZERO_ERROR;
      ucnv_convertEx(to_.get(), from_.get(), &dst, limit, &src, in + n, pivot, &pivotSource,
                     &pivotTarget, pivot + std::size(pivot), reset, true, &error);
      reset = false;
      return error;
    });
  }

private:
  IcuConverter to_;
  IcuConverter from_;
};

// A table of byte sequences and unit sequences, looked up both ways. Built once per page and
// shared, read-only, by every converter of that page.
class Lookup {
public:
  static constexpr int32_t kNone = -1;
  static constexpr int32_t kLead = -2;

  Lookup(std::vector<TableMapping> mappings, std::vector<char16_t> units)
      : mappings_(std::move(mappings)), units_(std::move(units)) {
    single_.fill(kNone);
    unit_.assign(0x10000, kNone);
    for (size_t i = 0; i < mappings_.size(); ++i) {
      const TableMapping& m = mappings_[i];
      const auto index = static_cast<int32_t>(i);
      if (m.directions & kDecodes) {
        if (m.byteCount == 1) {
          if (single_[m.bytes] == kNone) single_[m.bytes] = index;
        } else {
          if (pairs_.empty()) pairs_.assign(0x10000, kNone);
          if (single_[m.bytes >> 8] == kNone) single_[m.bytes >> 8] = kLead;
          if (pairs_[m.bytes] == kNone) pairs_[m.bytes] = index;
        }
      }
      if (m.directions & kEncodes) {
        const char16_t first = units_[m.unitOffset];
        if (m.unitCount == 1) {
          if (unit_[first] == kNone) unit_[first] = index;
        } else {
          sequences_[first].push_back(index);
        }
      }
    }
    // A page of single bytes, each one BMP character, gets its UTF-8 forms ready.
    singleBytes_ = pairs_.empty() && sequences_.empty();
    for (size_t byte = 0; byte < 256 && singleBytes_; ++byte) {
      const int32_t index = single_[byte];
      const char16_t unit =
          index >= 0 ? units_[mappings_[static_cast<size_t>(index)].unitOffset] : char16_t{0xFFFD};
      if (index >= 0 && (mappings_[static_cast<size_t>(index)].unitCount != 1 ||
                         (unit >= 0xD800 && unit < 0xE000)))
        singleBytes_ = false;
      std::string bytes;
      appendUtf16leAsUtf8(reinterpret_cast<const char*>(&unit), 2, bytes);
      utf8_[byte].length = static_cast<uint8_t>(bytes.size());
      std::memcpy(utf8_[byte].bytes, bytes.data(), bytes.size());
    }
    if (singleBytes_) {
      byteOf_.assign(0x10000, -1);
      for (uint32_t unit = 0; unit < 0x10000; ++unit)
        if (unit_[unit] >= 0)
          byteOf_[unit] = static_cast<int16_t>(mappings_[static_cast<size_t>(unit_[unit])].bytes);
    }
    for (uint32_t ascii = 0; ascii < 0x80; ++ascii) {
      const int32_t index = unit_[ascii];
      if (index < 0 || mappings_[static_cast<size_t>(index)].bytes != ascii || single_[ascii] < 0 ||
          units_[mappings_[static_cast<size_t>(single_[ascii])].unitOffset] != ascii)
        asciiIsItself_ = false;
    }
    // The longest sequence that matches is taken.
    for (auto& [first, candidates] : sequences_)
      std::stable_sort(candidates.begin(), candidates.end(), [this](int32_t a, int32_t b) {
        return mappings_[a].unitCount > mappings_[b].unitCount;
      });
  }

  void decode(const unsigned char* in, size_t n, std::string& out) const {
    out.reserve(out.size() + n * 2);
    for (size_t i = 0; i < n;) {
      int32_t index = single_[in[i]];
      size_t taken = 1;
      if (index == kLead) {
        index = i + 1 < n ? pairs_[in[i] << 8 | in[i + 1]] : kNone;
        if (index != kNone) taken = 2;
      }
      if (index < 0) {
        appendUnit(out, 0xFFFD);
      } else {
        const TableMapping& m = mappings_[static_cast<size_t>(index)];
        for (size_t u = 0; u < m.unitCount; ++u)
          appendUnit(out, units_[m.unitOffset + u]);
      }
      i += taken;
    }
  }

  // True for a page of single bytes, each one character of the BMP: such a page converts to
  // and from UTF-8 in one step.
  bool singleBytes() const { return singleBytes_; }

  void decodeToUtf8(const unsigned char* in, size_t n, std::string& out) const {
    const size_t start = out.size();
    out.resize(start + n * 3);
    char* dst = out.data() + start;
    for (size_t i = 0; i < n;) {
      // Runs of ASCII, the common case, go eight bytes at a time.
      uint64_t word;
      if (n - i >= 8 && (std::memcpy(&word, in + i, 8), !(word & 0x8080808080808080ull))) {
        std::memcpy(dst, in + i, 8);
        dst += 8;
        i += 8;
        continue;
      }
      const Utf8Cell& cell = utf8_[in[i++]];
      std::memcpy(dst, cell.bytes, 3);
      dst += cell.length;
    }
    out.resize(static_cast<size_t>(dst - out.data()));
  }

  bool encodeFromUtf8(const unsigned char* in, size_t n, std::string& out) const {
    const size_t start = out.size();
    out.resize(start + n);
    char* dst = out.data() + start;
    const unsigned char* const end = in + n;
    while (in < end) {
      uint32_t cp = *in;
      if (cp < 0x80) {
        // Runs of ASCII go eight bytes at a time where the page writes ASCII as itself.
        uint64_t word;
        if (asciiIsItself_ && end - in >= 8 &&
            (std::memcpy(&word, in, 8), !(word & 0x8080808080808080ull))) {
          std::memcpy(dst, in, 8);
          dst += 8;
          in += 8;
          continue;
        }
        ++in;
      } else if (cp >= 0xC2 && cp < 0xE0 && end - in >= 2 && (in[1] & 0xC0) == 0x80) {
        cp = (cp & 0x1F) << 6 | (in[1] & 0x3F); // the two-byte letters of most scripts
        in += 2;
      } else {
        in += decodeUtf8Sequence(in, end, cp);
      }
      const int16_t byte = cp < 0x10000 ? byteOf_[cp] : int16_t{-1};
      if (byte < 0) {
        out.resize(start);
        return false;
      }
      *dst++ = static_cast<char>(byte);
    }
    out.resize(static_cast<size_t>(dst - out.data()));
    return true;
  }

  bool encode(const char* in, size_t n, std::string& out) const {
    if (n < 2) return true; // no whole unit: nothing to write
    std::vector<char16_t> units(n / 2);
    std::memcpy(units.data(), in, units.size() * 2);
    const size_t start = out.size();
    for (size_t i = 0; i < units.size();) {
      int32_t index = kNone;
      const auto sequence = sequences_.empty() ? sequences_.end() : sequences_.find(units[i]);
      if (sequence != sequences_.end()) {
        for (const int32_t candidate : sequence->second) {
          const TableMapping& m = mappings_[static_cast<size_t>(candidate)];
          if (m.unitCount <= units.size() - i &&
              std::equal(units.begin() + static_cast<long>(i),
                         units.begin() + static_cast<long>(i + m.unitCount),
                         units_.begin() + m.unitOffset)) {
            index = candidate;
            break;
          }
        }
      }
      if (index == kNone) index = unit_[units[i]];
      if (index == kNone) {
        out.resize(start);
        return false;
      }
      const TableMapping& m = mappings_[static_cast<size_t>(index)];
      if (m.byteCount == 2) out.push_back(static_cast<char>(m.bytes >> 8));
      out.push_back(static_cast<char>(m.bytes & 0xFF));
      i += m.unitCount;
    }
    return true;
  }

private:
  std::vector<TableMapping> mappings_;
  std::vector<char16_t> units_;
  std::array<int32_t, 256> single_;
  std::vector<int32_t> pairs_;
  std::vector<int32_t> unit_;
  std::unordered_map<char16_t, std::vector<int32_t>> sequences_;
  struct Utf8Cell {
    uint8_t length = 0;
    char bytes[3] = {};
  };
  std::array<Utf8Cell, 256> utf8_{};
  std::vector<int16_t> byteOf_; // a page of single bytes: the byte of each unit, -1 for none
  bool singleBytes_ = false;
  bool asciiIsItself_ = true;
};

// The generated table of a page, as a lookup.
std::unique_ptr<Lookup> lookupFromTable(uint32_t codePage) {
  for (size_t t = 0; t < kGeneratedTableCount; ++t) {
    const GeneratedTable& table = kGeneratedTables[t];
    if (table.codePage != codePage) continue;
    std::vector<TableMapping> mappings(table.mappings, table.mappings + table.count);
    size_t unitCount = 0;
    for (const TableMapping& m : mappings)
      unitCount = std::max<size_t>(unitCount, m.unitOffset + m.unitCount);
    return std::make_unique<Lookup>(std::move(mappings),
                                    std::vector<char16_t>(table.units, table.units + unitCount));
  }
  return nullptr;
}

// A single-byte page as its library reads it, byte by byte from the initial state, with the
// page's own cells over it. The composing pages are read so too: glibc's own reader composes
// some letters and marks into characters they are not canonically equivalent to.
std::unique_ptr<Lookup> lookupByBytes(const CodePageConverter& entry) {
  IcuConverter icu;
  std::unique_ptr<IconvSide> iconvReader;
  if (entry.library == Library::Icu) {
    if (!(icu = openIcu(entry.name))) return nullptr;
  } else {
    iconvReader = std::make_unique<IconvSide>(kUtf16leName, entry.name, nullptr, false);
    if (!iconvReader->valid()) return nullptr;
  }
  std::vector<TableMapping> mappings;
  std::vector<char16_t> units;
  for (int byte = 0; byte < 256; ++byte) {
    const char in = static_cast<char>(byte);
    char16_t value = 0;
    if (icu) {
      UChar unit[4];
      UErrorCode error = U_ZERO_ERROR;
      ucnv_reset(icu.get());
      if (ucnv_toUChars(icu.get(), unit, 4, &in, 1, &error) == 1 && U_SUCCESS(error) &&
          unit[0] != 0xFFFD)
        value = unit[0];
    } else {
      std::string unit;
      if (iconvReader->run(&in, 1, unit) && unit.size() == 2)
        value = static_cast<char16_t>(static_cast<unsigned char>(unit[0]) |
                                      static_cast<unsigned char>(unit[1]) << 8);
    }
    for (const ByteCell& cell : entry.cells)
      if (cell.byte == byte) value = cell.unit;
    if (value == 0 && byte != 0) continue;
    mappings.push_back({static_cast<uint16_t>(byte), 1, 1, static_cast<uint32_t>(units.size()),
                        kDecodes | kEncodes});
    units.push_back(value);
  }
  for (const ByteCell& cell : entry.alsoWrites) {
    mappings.push_back({cell.byte, 1, 1, static_cast<uint32_t>(units.size()), kEncodes});
    units.push_back(cell.unit);
  }
  return std::make_unique<Lookup>(std::move(mappings), std::move(units));
}

// Lookups live for the whole run, one per page, made on first use.
const Lookup* sharedLookup(const CodePageConverter& entry) {
  static std::mutex mutex;
  static std::map<uint32_t, std::unique_ptr<Lookup>> lookups;
  const std::lock_guard<std::mutex> lock(mutex);
  auto& lookup = lookups[entry.codePage];
  if (!lookup)
    lookup =
        entry.library == Library::Table ? lookupFromTable(entry.codePage) : lookupByBytes(entry);
  return lookup.get();
}

class TableSide : public Converter::Side {
public:
  TableSide(const Lookup& lookup, bool decoding) : lookup_(lookup), decoding_(decoding) {}
  bool run(const char* in, size_t n, std::string& out) override {
    if (decoding_) {
      lookup_.decode(reinterpret_cast<const unsigned char*>(in), n, out);
      return true;
    }
    return lookup_.encode(in, n, out);
  }

private:
  const Lookup& lookup_;
  bool decoding_;
};

// A page of single bytes converted straight to and from UTF-8.
class TableUtf8Side : public Converter::Side {
public:
  TableUtf8Side(const Lookup& lookup, bool decoding) : lookup_(lookup), decoding_(decoding) {}
  bool run(const char* in, size_t n, std::string& out) override {
    const auto* bytes = reinterpret_cast<const unsigned char*>(in);
    if (decoding_) {
      lookup_.decodeToUtf8(bytes, n, out);
      return true;
    }
    return lookup_.encodeFromUtf8(bytes, n, out);
  }

private:
  const Lookup& lookup_;
  bool decoding_;
};

// The composing pages' encoder. glibc writes what the page lacks as a base and combining marks,
// but a few characters with two marks of one class (O with tilde and acute, for one) in an
// order that reads back as another character, and it writes a sequence one character at a
// time, so a letter and marks that the page holds only in another grouping (A with dot below
// and diaeresis: A with diaeresis, then the dot below) fail. So each combining sequence beyond
// ASCII is written whole and read back; when that gives other text, its full decomposition,
// then each regrouping of its marks, is tried in turn, or the sequence fails. Answers are
// remembered for the next time.
class ComposingEncoder : public Converter::Side {
public:
  ComposingEncoder(std::unique_ptr<Side> encoder, std::unique_ptr<Side> decoder)
      : encoder_(std::move(encoder)), decoder_(std::move(decoder)) {}

  bool run(const char* in, size_t n, std::string& out) override {
    const size_t start = out.size();
    const size_t units = n / 2;
    const auto unitAt = [in](size_t i) {
      return static_cast<char16_t>(static_cast<unsigned char>(in[2 * i]) |
                                   static_cast<unsigned char>(in[2 * i + 1]) << 8);
    };
    for (size_t i = 0; i < units;) {
      if (unitAt(i) < 0x80 && (i + 1 == units || !isMark(unitAt(i + 1)))) {
        out.push_back(static_cast<char>(unitAt(i++)));
        continue;
      }
      // A base (or a stray mark) and the marks after it.
      size_t end = i + 1;
      if (unitAt(i) >= 0xD800 && unitAt(i) < 0xDC00 && end < units) ++end;
      while (end < units && isMark(unitAt(end)))
        ++end;
      auto [it, added] = written_.try_emplace(std::string(in + 2 * i, 2 * (end - i)));
      if (added) it->second = write(it->first);
      if (it->second.empty()) {
        out.resize(start);
        return false;
      }
      out += it->second;
      i = end;
    }
    return true;
  }

private:
  static bool isMark(char16_t unit) { return u_getCombiningClass(unit) != 0; }

  // The bytes of one sequence that read back as it; empty when it cannot be written.
  std::string write(const std::string& sequence) {
    std::string wanted = sequence;
    composeUtf16le(wanted);
    std::string decomposed = sequence;
    decomposeUtf16le(decomposed);
    std::vector<std::string> candidates = {sequence, decomposed};
    // Each mark taken out of the decomposition and written after the rest, composed.
    for (size_t mark = 2; mark + 1 < decomposed.size(); mark += 2) {
      std::string rest = decomposed.substr(0, mark) + decomposed.substr(mark + 2);
      composeUtf16le(rest);
      candidates.push_back(rest + decomposed.substr(mark, 2));
    }
    for (const std::string& units : candidates) {
      std::string bytes;
      std::string back;
      if (encoder_->run(units.data(), units.size(), bytes) &&
          decoder_->run(bytes.data(), bytes.size(), back)) {
        composeUtf16le(back);
        if (back == wanted) return bytes;
      }
    }
    return {};
  }

  std::unique_ptr<Side> encoder_;
  std::unique_ptr<Side> decoder_;
  std::unordered_map<std::string, std::string> written_;
};

// The side of a page towards UTF-16LE (decoding) or from it; null without a converter.
std::unique_ptr<Converter::Side> makeSide(uint32_t codePage, bool decoding) {
  const CodePageConverter* entry = converterFor(codePage);
  if (!entry) return nullptr;
  switch (entry->library) {
  case Library::Own:
    if (codePage == kUtf16BE) return std::make_unique<Utf16BESide>();
    if (codePage == kUtf8) return std::make_unique<Utf8Side>(decoding);
    return nullptr;
  case Library::Iconv: {
    auto side = std::make_unique<IconvSide>(decoding ? kUtf16leName : entry->name,
                                            decoding ? entry->name : kUtf16leName,
                                            decoding ? kUtf16Replacement : nullptr, !decoding);
    if (!side->valid()) return nullptr;
    if (!composesOnDecode(codePage) && entry->alsoWrites.empty()) return side;
    const Lookup* bytes = sharedLookup(*entry);
    if (bytes && !entry->alsoWrites.empty()) return std::make_unique<TableSide>(*bytes, decoding);
    if (!bytes) return nullptr;
    if (decoding) return std::make_unique<TableSide>(*bytes, true);
    return std::make_unique<ComposingEncoder>(std::move(side),
                                              std::make_unique<TableSide>(*bytes, true));
  }
  case Library::Icu:
    if (!entry->cells.empty()) break;
    if (IcuConverter converter = openIcu(entry->name))
      return std::make_unique<IcuSide>(std::move(converter), decoding);
    return nullptr;
  case Library::Table:
    break;
  case Library::None:
    return nullptr;
  }
  const Lookup* lookup = sharedLookup(*entry);
  return lookup ? std::make_unique<TableSide>(*lookup, decoding) : nullptr;
}

// The one-step side between a page and UTF-8, where the page's library offers one.
std::unique_ptr<Converter::Side> makeUtf8Side(uint32_t codePage, bool decoding) {
  const CodePageConverter* entry = converterFor(codePage);
  if (!entry || composesOnDecode(codePage) || !entry->alsoWrites.empty()) return nullptr;
  if (entry->library == Library::Iconv) {
    auto side = std::make_unique<IconvSide>(decoding ? kUtf8Name : entry->name,
                                            decoding ? entry->name : kUtf8Name,
                                            decoding ? kUtf8Replacement : nullptr, false);
    return side->valid() ? std::move(side) : nullptr;
  }
  if (entry->library == Library::Table || !entry->cells.empty()) {
    const Lookup* lookup = sharedLookup(*entry);
    if (!lookup || !lookup->singleBytes()) return nullptr;
    return std::make_unique<TableUtf8Side>(*lookup, decoding);
  }
  if (entry->library == Library::Icu) {
    IcuConverter page = openIcu(entry->name);
    IcuConverter utf8 = openIcu(kUtf8Name, !decoding);
    if (!page || !utf8) return nullptr;
    return decoding ? std::make_unique<IcuUtf8Side>(std::move(utf8), std::move(page))
                    : std::make_unique<IcuUtf8Side>(std::move(page), std::move(utf8));
  }
  return nullptr;
}

} // namespace

Converter::Converter(uint32_t from, uint32_t to, std::unique_ptr<Side> decoder,
                     std::unique_ptr<Side> encoder, std::unique_ptr<Side> direct)
    : from_(from), to_(to), compose_(composesOnDecode(from)), decoder_(std::move(decoder)),
      encoder_(std::move(encoder)), direct_(std::move(direct)) {}

Converter::~Converter() = default;

std::unique_ptr<Converter> Converter::create(uint32_t from, uint32_t to) {
  if (!hasConverter(from) || !hasConverter(to)) return nullptr;
  std::unique_ptr<Side> decoder;
  std::unique_ptr<Side> encoder;
  std::unique_ptr<Side> direct;
  if (from != to) {
    if (from != kUtf16LE && !(decoder = makeSide(from, true))) return nullptr;
    if (to != kUtf16LE && !(encoder = makeSide(to, false))) return nullptr;
    if (to == kUtf8) direct = makeUtf8Side(from, true);
    if (from == kUtf8) direct = makeUtf8Side(to, false);
  }
  return std::unique_ptr<Converter>(
      new Converter(from, to, std::move(decoder), std::move(encoder), std::move(direct)));
}

bool Converter::convert(const char* in, size_t n, std::string& out) {
  if (from_ == to_) {
    out.append(in, n);
    return true;
  }
  // A strict one-step conversion that fails may still succeed through UTF-16 (ill-formed
  // UTF-8 read as U+FFFD by a page that holds it); the two-step path has the last word.
  if (direct_ && direct_->run(in, n, out)) return true;
  if (!decoder_) return encoder_->run(in, n, out);
  std::string units;
  if (!decoder_->run(in, n, units)) return false;
  if (compose_) composeUtf16le(units);
  if (!encoder_) {
    out += units;
    return true;
  }
  return encoder_->run(units.data(), units.size(), out);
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
