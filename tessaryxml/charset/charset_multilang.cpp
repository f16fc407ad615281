/*
 * Converts bytes between code pages given by number, and picks a page for text whose encoding is
 * not known. A direct converter for the pair is preferred; without one, or for large input, the
 * text goes through UTF-16 or UTF-8. The last direct converter is cached, and the current pair is
 * left in source_ and target_ for the private steps to read, so one object serves one conversion
 * at a time. Results are built in a local string and appended at the end, which keeps partial
 * output away from the caller.
 */
#include "tessaryxml/charset/charset_multilang.h"

#include <string>
#include <vector>

#include "platform/charset/detect.h"
#include "platform/charset/utf.h"

namespace tessaryxml {
namespace {

using charset::kUtf16LE;
using charset::kUtf8;
constexpr uint32_t kShiftJis = 932;
constexpr uint32_t kLatin1 = 28591;
// Inputs this large go through UTF-16 in two steps.
constexpr uint32_t kOneStepLimit = 307200;

const char* asChars(const uint8_t* bytes) {
  return reinterpret_cast<const char*>(bytes);
}

// False when the buffer cannot take all of the bytes.
bool appendTo(DataBuffer& out, const std::string& bytes) {
  // The size is tested before it is narrowed: a string of 2^32 + 5 bytes would otherwise be
  // appended as 5 bytes.
  return bytes.size() <= UINT32_MAX &&
         out.appendAll(bytes.data(), static_cast<uint32_t>(bytes.size()));
}

void logError(LogBase* log, const char* text) {
  if (log) log->logError(text);
}

void logInt(LogBase* log, const char* keyword, uint32_t value) {
  if (log) log->logDataInt(keyword, static_cast<int>(value));
}

void logErrorWithNumber(LogBase* log, const char* text, uint32_t number) {
  if (!log) return;
  const std::string message = text + std::to_string(number);
  log->logError(message.c_str());
}

// Shift-JIS has no no-break space; it is written as a plain blank.
std::string withShiftJisBlanks(const uint8_t* bytes, uint32_t count) {
  std::string copy;
  copy.reserve(count);
  for (uint32_t i = 0; i < count; ++i) {
    // C2 A0 is U+00A0 in UTF-8, and C2 can only be a lead byte there, so a match never starts
    // inside another character. C2 A0 41 becomes 20 41; a C2 at the very end is copied as it is.
    if (bytes[i] == 0xC2 && i + 1 < count && bytes[i + 1] == 0xA0) {
      copy.push_back(' ');
      ++i;
    } else {
      copy.push_back(static_cast<char>(bytes[i]));
    }
  }
  return copy;
}

// A converter between a page and UTF-16, either way; a failure is logged with the page on the
// side it stands.
std::unique_ptr<charset::Converter> unicodeConverter(uint32_t codePage, bool fromPage,
                                                     LogBase* log) {
  auto converter = fromPage ? charset::Converter::create(codePage, kUtf16LE)
                            : charset::Converter::create(kUtf16LE, codePage);
  if (!converter) {
    logError(log, "Failed to create Unicode charset converter");
    logInt(log, fromPage ? "fromCodePage" : "toCodePage", codePage);
  }
  return converter;
}

} // namespace

std::unique_ptr<MultiLang> createMultiLanguage(LogBase* log) {
  try {
    return std::make_unique<MultiLangImpl>();
  } catch (const std::exception&) {
    logError(log, "Failed to create multi-language object.");
    return nullptr;
  }
}

MultiLangImpl::MultiLangImpl() = default;
MultiLangImpl::~MultiLangImpl() = default;

// Makes converter_ the direct converter for the pair, reusing it when the pair is the same as last
// time. After a failure converter_ is null, so the next call for that pair tries again.
bool MultiLangImpl::getConverter(uint32_t source, uint32_t target, LogBase* log) {
  if (converter_ && converterSource_ == source && converterTarget_ == target) return true;
  converter_.reset();
  converterSource_ = source;
  converterTarget_ = target;
  converter_ = charset::Converter::create(source, target);
  if (converter_) return true;
  logError(log, "Failed to create charset converter");
  logInt(log, "fromCodePage", source);
  logInt(log, "toCodePage", target);
  return false;
}

std::unique_ptr<charset::Converter> MultiLangImpl::unicodeConverterFrom(uint32_t codePage,
                                                                        LogBase* log) {
  return unicodeConverter(codePage, true, log);
}

std::unique_ptr<charset::Converter> MultiLangImpl::unicodeConverterTo(uint32_t codePage,
                                                                      LogBase* log) {
  return unicodeConverter(codePage, false, log);
}

bool MultiLangImpl::convert(uint32_t source, uint32_t target, const uint8_t* bytes, uint32_t count,
                            DataBuffer& out, LogBase* log) {
  if (source == target) {
    return out.appendAll(bytes, count);
  }
  // UTF-16 on either side is handled before the direct converter is looked up, so the steps below
  // see only byte-oriented pages.
  if (target == kUtf16LE) return toUnicode(source, bytes, count, out, log);
  if (source == kUtf16LE) return fromUnicode(target, bytes, count, out, log);
  // No log is passed because a missing direct converter is no error yet: the routes below may
  // still succeed.
  const bool haveConverter = getConverter(source, target, nullptr);
  if (!haveConverter && source != kUtf8 && target != kUtf8)
    return convertThroughUtf8(source, target, bytes, count, out, log);
  try {
    // Here a missing converter means that one side is UTF-8. That case and large input share the
    // route through UTF-16, which does not use converter_.
    if (!haveConverter || count >= kOneStepLimit) {
      DataBuffer units;
      if (!codePageToUtf16(source, bytes, count, units)) return false;
      return utf16ToCodePage(target, units.data(), units.getSize(), out, log);
    }
    // convertViaUnicode reads the pair from these members and compares it with that of the cached
    // converter, so they must be set before the call.
    source_ = source;
    target_ = target;
    std::string result;
    if (!guardedConvert(bytes, count, result, false, log)) return false;
    return appendTo(out, result);
  } catch (const std::exception&) {
    logError(log, "Character conversion failed (2)");
    return false;
  }
}

bool MultiLangImpl::convertAppend(uint32_t source, uint32_t target, const uint8_t* bytes,
                                  uint32_t count, DataBuffer& out, LogBase* log) {
  if (source == target) {
    return out.appendAll(bytes, count);
  }
  try {
    // The answer can be ignored: without a matching converter, convertViaUnicode takes its
    // two-step route by itself.
    getConverter(source, target, nullptr);
    source_ = source;
    target_ = target;
    std::string result;
    if (!guardedConvert(bytes, count, result, false, log)) return false;
    return appendTo(out, result);
  } catch (const std::exception&) {
    logError(log, "Character conversion failed (22)");
    return false;
  }
}

// Converts into a separate buffer, because the input pointer leads into text itself. The text is
// replaced only after success, so a failure leaves it as it was.
bool MultiLangImpl::convertInPlace(uint32_t source, uint32_t target, StringBuffer& text,
                                   LogBase* log) {
  if (source == target) return true;
  const auto* bytes = reinterpret_cast<const uint8_t*>(text.getString());
  const auto count = static_cast<uint32_t>(text.getSize());
  DataBuffer converted;
  bool ok = false;
  if (source == kUtf16LE || target == kUtf16LE) {
    ok = source == kUtf16LE ? fromUnicode(target, bytes, count, converted, log)
                            : toUnicode(source, bytes, count, converted, log);
  } else {
    try {
      // Unlike convert, this goes through UTF-16 for every pair that lacks a direct converter,
      // even when neither side is UTF-8.
      if (!getConverter(source, target, nullptr) || count >= kOneStepLimit) {
        DataBuffer units;
        ok = codePageToUtf16(source, bytes, count, units) &&
             utf16ToCodePage(target, units.data(), units.getSize(), converted, log);
      } else {
        source_ = source;
        target_ = target;
        std::string result;
        ok = guardedConvert(bytes, count, result, false, log) && appendTo(converted, result);
      }
    } catch (const std::exception&) {
      logError(log, "Character conversion failed (1)");
      ok = false;
    }
    if (!ok) {
      if (log) log->logInfo("charset convert NOT successful");
      return false;
    }
  }
  if (ok) {
    text.clear();
    text.appendBytes(converted.data(), static_cast<int32_t>(converted.getSize()));
  }
  return ok;
}

bool MultiLangImpl::fromUnicode(uint32_t target, const uint8_t* bytes, uint32_t count,
                                DataBuffer& out, LogBase* log) {
  if (target == kUtf16LE) {
    return out.appendAll(bytes, count);
  }
  if (target == kUtf8) return utf16ToUtf8(bytes, count, out, log);
  if (target == kLatin1) return utf16ToCodePage(kLatin1, bytes, count, out, log);
  target_ = target;
  // A leading byte-order mark is dropped so that it is not converted as a character: FF FE 41 00
  // goes on as 41 00. The UTF-8 and 28591 branches have returned by now and hand the mark to their
  // helpers.
  if (count >= 2 && bytes[0] == 0xFF && bytes[1] == 0xFE) {
    bytes += 2;
    count -= 2;
  }
  try {
    std::string result;
    if (!mlangFromUnicode(bytes, count, result, log)) return false;
    return appendTo(out, result);
  } catch (const std::exception&) {
    logError(log, "Character conversion from Unicode failed");
    return false;
  }
}

// UTF-8 and 28591 have steps of their own that need no converter object; other pages get a new
// converter from mlangToUnicode through source_.
bool MultiLangImpl::toUnicode(uint32_t source, const uint8_t* bytes, uint32_t count,
                              DataBuffer& out, LogBase* log) {
  if (source == kUtf16LE) {
    return out.appendAll(bytes, count);
  }
  if (source == kUtf8) return utf8ToUtf16(bytes, count, out);
  if (source == kLatin1) return codePageToUtf16(kLatin1, bytes, count, out);
  source_ = source;
  try {
    std::string result;
    if (!mlangToUnicode(bytes, count, result, log)) return false;
    return appendTo(out, result);
  } catch (const std::exception&) {
    logError(log, "Character conversion to Unicode failed");
    return false;
  }
}

// Bridges two pages that have no direct converter. Both inner calls to convert have UTF-8 on one
// side, which is the case convert never sends back here, so the recursion ends after one level.
bool MultiLangImpl::convertThroughUtf8(uint32_t source, uint32_t target, const uint8_t* bytes,
                                       uint32_t count, DataBuffer& out, LogBase* log) {
  DataBuffer utf8;
  if (!convert(source, kUtf8, bytes, count, utf8, log)) {
    if (log) {
      const std::string message =
          "Failed to get converter for converting from " + std::to_string(source) + " to utf-8";
      log->logError(message.c_str());
    }
    return false;
  }
  return convert(kUtf8, target, utf8.data(), utf8.getSize(), out, log);
}

// Converts from source_ to target_ in one step when the cached converter matches, and otherwise
// decodes to UTF-16 and encodes from there. Setting force, or passing 307200 bytes or more, also
// selects two steps. A failed single step is final and is not retried in two.
bool MultiLangImpl::convertViaUnicode(const uint8_t* bytes, uint32_t count, std::string& result,
                                      bool force, LogBase* log) {
  result.clear();
  // Empty input counts as a failure here, whereas codePageToUtf16 accepts zero bytes as a success.
  if (!bytes || count == 0) return false;
  // Declared outside the branch because bytes may point into it until the conversion ends.
  std::string blanked;
  if (source_ == kUtf8 && target_ == kShiftJis) {
    blanked = withShiftJisBlanks(bytes, count);
    bytes = reinterpret_cast<const uint8_t*>(blanked.data());
    count = static_cast<uint32_t>(blanked.size());
  }

  // The cached pair is compared again because converter_ may be null or left from an earlier pair.
  const bool oneStep = converter_ && converterSource_ == source_ && converterTarget_ == target_ &&
                       !force && count < kOneStepLimit;
  if (oneStep) {
    if (converter_->convert(asChars(bytes), count, result)) return true;
    logError(log, "1-Step charset conversion failed");
    logInt(log, "fromCodePage", source_);
    logInt(log, "toCodePage", target_);
    return false;
  }

  std::unique_ptr<charset::Converter> from;
  // A UTF-8 source needs no converter, as the codec decodes it below; from then stays null and is
  // not used.
  if (source_ != kUtf8 && !(from = unicodeConverterFrom(source_, log))) {
    logError(log, "Failed to create Unicode coverter #1");
    return false;
  }
  // Both converters are obtained before any text is decoded, so an unknown target costs no
  // decoding work.
  const auto to = unicodeConverterTo(target_, log);
  if (!to) {
    logError(log, "Failed to create Unicode coverter #2");
    return false;
  }
  std::string units;
  if (source_ == kUtf8) {
    charset::appendUtf8AsUtf16le(asChars(bytes), count, units);
  } else if (!from->convert(asChars(bytes), count, units)) {
    logError(log, "Failed to convert to Unicode (1st step in 2-step conversion)");
    logInt(log, "fromCodePage", source_);
    return false;
  }
  if (!to->convert(units.data(), units.size(), result)) {
    logError(log, "Failed to convert from Unicode (2nd step in 2-step conversion)");
    logInt(log, "toCodePage", target_);
    return false;
  }
  return true;
}

// Turns an exception into a plain false and clears whatever had been written to result. The catch
// blocks of the callers still matter, for instance when the lookup of a converter throws.
bool MultiLangImpl::guardedConvert(const uint8_t* bytes, uint32_t count, std::string& result,
                                   bool force, LogBase* log) {
  try {
    return convertViaUnicode(bytes, count, result, force, log);
  } catch (const std::exception&) {
    result.clear();
    return false;
  }
}

bool MultiLangImpl::mlangToUnicode(const uint8_t* bytes, uint32_t count, std::string& result,
                                   LogBase* log) {
  const auto converter = unicodeConverterFrom(source_, log);
  if (!converter) {
    logError(log, "Failed to create Unicode coverter");
    return false;
  }
  if (converter->convert(asChars(bytes), count, result)) return true;
  logError(log, "Failed to convert to Unicode");
  logInt(log, "fromCodePage", source_);
  return false;
}

bool MultiLangImpl::mlangFromUnicode(const uint8_t* bytes, uint32_t count, std::string& result,
                                     LogBase* log) {
  const auto converter = unicodeConverterTo(target_, log);
  if (!converter) {
    logError(log, "Failed to create Unicode coverter");
    return false;
  }
  // An odd last byte is half a unit and is left out: 5 bytes are converted as 4.
  if (converter->convert(asChars(bytes), count & ~1u, result)) return true;
  logError(log, "Failed to convert from Unicode");
  logInt(log, "toCodePage", target_);
  return false;
}

bool MultiLangImpl::utf8ToUtf16(const uint8_t* bytes, uint32_t count, DataBuffer& out) {
  if (count == 0) return true;
  std::string units;
  // This step reports no failure, so the answer depends only on whether the buffer takes the
  // units.
  charset::appendUtf8AsUtf16le(asChars(bytes), count, units);
  return appendTo(out, units);
}

bool MultiLangImpl::codePageToUtf16(uint32_t codePage, const uint8_t* bytes, uint32_t count,
                                    DataBuffer& out) {
  if (count == 0) return true;
  std::string units;
  if (!charset::toUtf16(codePage, asChars(bytes), count, units)) return false;
  return appendTo(out, units);
}

bool MultiLangImpl::utf16ToUtf8(const uint8_t* bytes, uint32_t count, DataBuffer& out, LogBase*) {
  // Fewer than two bytes hold no whole unit, so nothing is appended and the call succeeds.
  if (count < 2) return true;
  std::string utf8;
  charset::appendUtf16leAsUtf8(asChars(bytes), count, utf8);
  return appendTo(out, utf8);
}

bool MultiLangImpl::utf16ToCodePage(uint32_t codePage, const uint8_t* bytes, uint32_t count,
                                    DataBuffer& out, LogBase* log) {
  if (count < 2) return true;
  // Asked first so that the log tells a page without a converter from text that failed to convert.
  if (!charset::hasConverter(codePage)) {
    logErrorWithNumber(log, "Failed to convert from Unicode to code page ", codePage);
    return false;
  }
  std::string converted;
  if (!charset::fromUtf16(codePage, asChars(bytes), count & ~1u, converted)) {
    logErrorWithNumber(log, "Failed to convert from Unicode (ucs-2) to code page ", codePage);
    return false;
  }
  return appendTo(out, converted);
}

bool MultiLangImpl::detectCodePage(const uint8_t* bytes, uint32_t count, uint32_t& codePage,
                                   LogBase* log) {
  // A null pointer is passed on with length zero, whatever count says. When nothing is found,
  // codePage keeps the value the caller gave it.
  const auto found = charset::detectCodePages(asChars(bytes), bytes ? count : 0);
  if (found.empty()) {
    logError(log, "Number of detected code pages is zero");
    return false;
  }
  std::vector<DetectedCodePage> entries;
  for (const charset::DetectedEncoding& entry : found)
    entries.push_back({entry.codePage, entry.confidence});
  codePage = chooseDetectedCodePage(entries.data(), static_cast<int>(entries.size()), log);
  return true;
}

// Returns the page with the highest confidence, or 0 for an empty list.
uint32_t chooseDetectedCodePage(const DetectedCodePage* entries, int count, LogBase* log) {
  if (count <= 0) return 0;
  if (log) log->logDataInt("num_scores", count);
  int chosen = 0;
  for (int i = 0; i < count; ++i) {
    if (log) {
      log->logDataInt("score", entries[i].confidence);
      log->logDataInt("code_page", static_cast<int>(entries[i].codePage));
    }
    // The strict comparison lets the earlier entry win a tie: confidences 40, 70, 70 choose index
    // 1. Starting from entry 0 rather than from a fixed minimum makes the choice work for any
    // range of scores.
    if (entries[i].confidence > entries[chosen].confidence) chosen = i;
  }
  if (log) log->logDataInt("returning_codepage", static_cast<int>(entries[chosen].codePage));
  return entries[chosen].codePage;
}

} // namespace tessaryxml
