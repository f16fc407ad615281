// The XML form must stay well-formed whatever the logged texts hold: texts are made valid
// UTF-8 XML characters (invalid bytes and control bytes become U+FFFD), "]]>" inside a CDATA
// section is split across two sections, and context names and keywords are turned into valid
// element names. Items logged raw with the keyword "__xml__" are the caller's XML and stay
// as they are.

#include "tessaryxml/log/activity_log.h"

#include <atomic>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <memory>
#include <string>
#include <vector>

#include "platform/atomic_file/atomic_file.h"
#include "tessaryxml/base/native_path.h"

namespace tessaryxml {
namespace {

// A test may set a clock of its own while loggers of other threads read it.
std::atomic<LogClock> activeClock{nullptr};

// localtime_r fills a caller-owned tm, so threads logging at once share no static buffer. tm_year
// counts from 1900 and tm_mon from 0, hence the two corrections; nanoseconds are cut, not rounded,
// so 999999999 gives 999 milliseconds.
LogTime systemTime() {
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  tm local{};
  localtime_r(&now.tv_sec, &local);
  return LogTime{
      static_cast<uint16_t>(local.tm_year + 1900), static_cast<uint16_t>(local.tm_mon + 1),
      static_cast<uint16_t>(local.tm_wday),        static_cast<uint16_t>(local.tm_mday),
      static_cast<uint16_t>(local.tm_hour),        static_cast<uint16_t>(local.tm_min),
      static_cast<uint16_t>(local.tm_sec),         static_cast<uint16_t>(now.tv_nsec / 1000000)};
}

// Formats with three to six integers share this helper: printf ignores surplus arguments, so a
// shorter format leaves the zero defaults unused. A format must not ask for more than six, and
// output beyond 63 characters would be cut.
void appendFormatted(std::string& out, const char* format, int a, int b, int c, int d = 0,
                     int e = 0, int f = 0) {
  char text[64];
  std::snprintf(text, sizeof text, format, a, b, c, d, e, f);
  out += text;
}

// Decodes one UTF-8 character at s[0..n); answers its length, or 0 when the bytes there are
// not a valid, shortest-form encoding of a scalar value.
size_t decodeUtf8(const unsigned char* s, size_t n, char32_t& c) {
  // This reads a byte before looking at n, so n must be at least 1; both callers loop only while i
  // < n.
  const unsigned char b = s[0];
  size_t extra;
  char32_t min;
  if (b < 0x80) {
    c = b;
    return 1;
  } else if (b >= 0xC2 && b <= 0xDF) {
    extra = 1, c = b & 0x1F, min = 0x80;
  } else if (b >= 0xE0 && b <= 0xEF) {
    extra = 2, c = b & 0x0F, min = 0x800;
  } else if (b >= 0xF0 && b <= 0xF4) {
    extra = 3, c = b & 0x07, min = 0x10000;
  } else {
    // Bytes 0x80 to 0xBF are continuation bytes, 0xC0 and 0xC1 could only start overlong forms,
    // and 0xF5 and up would pass U+10FFFF.
    return 0;
  }
  // A sequence cut off by the end of the text stops here, before the loop would read past it: 0xC3
  // as the last byte has extra 1 and n 1.
  if (extra >= n) return 0;
  for (size_t k = 1; k <= extra; ++k) {
    if ((s[k] & 0xC0) != 0x80) return 0;
    c = (c << 6) | (s[k] & 0x3F);
  }
  // The lead byte alone does not rule out every bad form: E0 80 80 decodes to 0, below its minimum
  // of 0x800, and ED A0 80 decodes to the surrogate 0xD800. c has been changed by then, so callers
  // must test the length before they use it.
  if (c < min || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return 0;
  return extra + 1;
}

// These are the characters XML 1.0 allows in a document. Surrogates, U+FFFE, U+FFFF and all
// control characters below 0x20 but tab, LF and CR fall outside.
bool isXmlChar(char32_t c) {
  return c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF) ||
         (c >= 0xE000 && c <= 0xFFFD) || (c >= 0x10000 && c <= 0x10FFFF);
}

// The ranges follow the XML 1.0 name start characters without the colon. The gaps matter: 0xD7 and
// 0xF7 are the multiplication and division signs, which may not appear in a name.
bool isNameStartChar(char32_t c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_' || (c >= 0xC0 && c <= 0xD6) ||
         (c >= 0xD8 && c <= 0xF6) || (c >= 0xF8 && c <= 0x2FF) || (c >= 0x370 && c <= 0x37D) ||
         (c >= 0x37F && c <= 0x1FFF) || (c >= 0x200C && c <= 0x200D) ||
         (c >= 0x2070 && c <= 0x218F) || (c >= 0x2C00 && c <= 0x2FEF) ||
         (c >= 0x3001 && c <= 0xD7FF) || (c >= 0xF900 && c <= 0xFDCF) ||
         (c >= 0xFDF0 && c <= 0xFFFD) || (c >= 0x10000 && c <= 0xEFFFF);
}

bool isNameChar(char32_t c) {
  return isNameStartChar(c) || c == '-' || c == '.' || (c >= '0' && c <= '9') || c == 0xB7 ||
         (c >= 0x300 && c <= 0x36F) || (c >= 0x203F && c <= 0x2040);
}

// U+FFFD in UTF-8.
const char kReplacement[] = "\xEF\xBF\xBD";

// The text with every byte that is not part of a valid XML character replaced by U+FFFD.
std::string xmlSafeText(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  const auto* s = reinterpret_cast<const unsigned char*>(text.data());
  const size_t n = text.size();
  for (size_t i = 0; i < n;) {
    char32_t c = 0;
    const size_t len = decodeUtf8(s + i, n - i, c);
    if (len == 0 || !isXmlChar(c)) {
      out += kReplacement;
      // After an undecodable byte the scan moves on by one byte only, so a valid character right
      // behind it is kept. The three bytes ED A0 80 therefore give three replacements, while EF BF
      // BE, a well-formed encoding of the forbidden U+FFFE, is skipped whole and gives one.
      i += len == 0 ? 1 : len;
      continue;
    }
    out.append(text, i, len);
    i += len;
  }
  return out;
}

// A valid element name for a context name or keyword: characters that cannot stand in a
// name become "_", and a name that cannot start as it is gets a leading "_". The colon is
// replaced too, since the log declares no namespaces.
std::string xmlSafeName(const std::string& name) {
  std::string out;
  const auto* s = reinterpret_cast<const unsigned char*>(name.data());
  const size_t n = name.size();
  for (size_t i = 0; i < n;) {
    char32_t c = 0;
    const size_t len = decodeUtf8(s + i, n - i, c);
    if (len == 0 || !isNameChar(c)) {
      out += '_';
      i += len == 0 ? 1 : len;
      continue;
    }
    // Only the first character needs this: "2nd" becomes "_2nd" and "-x" becomes "_-x". If the
    // first character was already replaced by "_", out is no longer empty and a following digit
    // can stand as it is.
    if (out.empty() && !isNameStartChar(c)) out += '_';
    out.append(name, i, len);
    i += len;
  }
  // An empty name would give the tag "<>", so it becomes "_".
  return out.empty() ? "_" : out;
}

// Quotes are missing from the list because these texts become element content, where a quote needs
// no escape.
bool needsCdataChars(const std::string& text) {
  return text.find_first_of("\n\t&<>") != std::string::npos;
}

bool holdsBothCdataMarkers(const std::string& text) {
  return text.find("<![CDATA[") != std::string::npos && text.find("]]>") != std::string::npos;
}

// Example: in "a]]>b" the marker is found at 1, so "a]]" goes out, the section is closed and
// reopened, and from becomes 3. The result is "<![CDATA[a]]]]><![CDATA[>b]]>", which a parser
// reads back as "a]]>b".
void appendCdata(std::string& out, const std::string& text) {
  out += "<![CDATA[";
  size_t from = 0;
  for (size_t at = text.find("]]>"); at != std::string::npos; at = text.find("]]>", from)) {
    // "]]" closes this section; the ">" opens the next.
    out.append(text, from, at + 2 - from);
    out += "]]><![CDATA[";
    from = at + 2;
  }
  out.append(text, from, std::string::npos);
  out += "]]>";
}

// The text with &, < and > escaped, and " too where it may stand in an attribute (the HTML log).
void appendEscaped(std::string& out, const std::string& text, bool quotes = false) {
  for (char c : text) {
    switch (c) {
    case '&':
      out += "&amp;";
      break;
    case '<':
      out += "&lt;";
      break;
    case '>':
      out += "&gt;";
      break;
    case '"':
      // This break leaves the switch; without quotes the character falls through and is copied
      // unchanged.
      if (quotes) {
        out += "&quot;";
        break;
      }
      [[fallthrough]];
    default:
      out += c;
    }
  }
}

const char* elementForLevel(char level) {
  return level == 'E' ? "error" : (level == 'D' ? "debug" : "info");
}

} // namespace

LogTime currentLogTime() {
  // The pointer is loaded once into a local. Testing and calling the atomic separately could call
  // null if another thread restored the system clock in between.
  const LogClock clock = activeClock.load(std::memory_order_acquire);
  return clock ? clock() : systemTime();
}

LogClock setLogClock(LogClock clock) {
  // The exchange hands back the previous clock in the same step, so a caller can put it back
  // later.
  return activeClock.exchange(clock, std::memory_order_acq_rel);
}

ActivityLog::ActivityLog() : lineFormat_("_STANDARD_\r\n"), indent_("  ") {}

ActivityLog::~ActivityLog() {
  // The list holds plain pointers to entries it owns, so they have to be deleted explicitly.
  entries_.deleteAll();
}

// Each pass takes the run up to the next CR or LF and drops empty runs, so CR LF counts as one
// break and blank lines vanish. "first\r\nsecond" gives "first" and the continuation "  second";
// the indent becomes part of the stored text and so shows up in every rendering.
void ActivityLog::addMessage(char level, const char* text) {
  if (!text || !*text) return;
  bool first = true;
  for (const char* p = text; *p;) {
    const char* end = p + std::strcspn(p, "\r\n");
    if (end > p) {
      auto entry = std::make_unique<LogEntry>(LogEntry::Message, level, nullptr);
      if (!first) {
        entry->text = indent_.getString();
        entry->continuation = true;
      }
      entry->text.append(p, static_cast<size_t>(end - p));
      // The entry is released only after the append, so if appending throws, the unique_ptr still
      // frees it.
      entries_.append(entry.get());
      static_cast<void>(entry.release()); // the list owns it now
      // Cleared only once a line is stored, so line breaks at the start of a text do not turn its
      // first real line into a continuation.
      first = false;
    }
    p = *end ? end + 1 : end;
  }
  // The flag is set even when the text held nothing but line breaks and no entry was made; an
  // empty text has already returned above.
  if (level == 'E') errorFlag_ = true;
}

void ActivityLog::addContextStart(const char* name, bool flag) {
  auto entry = std::make_unique<LogEntry>(LogEntry::ContextStart, '\0', name);
  entry->contextFlag = flag;
  entries_.append(entry.get());
  static_cast<void>(entry.release()); // the list owns it now
}

void ActivityLog::addDataItem(const char* keyword, const char* value) {
  auto entry = std::make_unique<LogEntry>(LogEntry::DataItem, '\0', value);
  entry->keyword = keyword ? keyword : "";
  entries_.append(entry.get());
  static_cast<void>(entry.release()); // the list owns it now
}

void ActivityLog::clearEntries() {
  entries_.deleteAll();
}

// The error text is cleared on every call, so it describes at most the context left last, and a
// caller must fetch it before leaving another one.
void ActivityLog::leaveContext() {
  errorText_.clear();
  // Taken before the end entry is added, so the backward search below starts just in front of it.
  const int32_t count = entries_.getSize();
  if (count == 0) return;
  if (entries_.last()->kind == LogEntry::ContextStart) {
    // An empty context leaves no trace.
    delete entries_.pop();
    return;
  }
  auto end = std::make_unique<LogEntry>(LogEntry::ContextEnd, '\0', nullptr);
  entries_.append(end.get());
  static_cast<void>(end.release()); // the list owns it now
  if (!errorFlag_) return;
  // The end entry just added counts as depth 1. For start A, start B, message, end B, the search
  // meets end B (2), start B (1) and start A (0), so A is the match. If the entries were cleared
  // inside the context, no start is found and the error flag stays set.
  int32_t depth = 1;
  for (int32_t i = count - 1; i >= 0; --i) {
    const LogEntry* e = entries_[i];
    if (e->kind == LogEntry::ContextEnd) {
      ++depth;
    } else if (e->kind == LogEntry::ContextStart && --depth == 0) {
      // Leaving a context entered without the flag reports nothing and keeps errorFlag_, so the
      // nearest enclosing flagged context still reports the error when it is left.
      if (e->contextFlag) {
        buildErrorText(i);
        errorFlag_ = false;
      }
      return;
    }
  }
}

// Lists everything from the given context start to the end of the log, nested contexts included,
// with a line feed between items and none at the end. Info and debug messages and raw XML items
// are left out.
void ActivityLog::buildErrorText(int32_t first) {
  std::string text;
  bool any = false;
  auto item = [&](const std::string& line) {
    if (any) text += '\n';
    text += line;
    any = true;
  };
  for (int32_t i = first; i < entries_.getSize(); ++i) {
    const LogEntry& e = *entries_[i];
    switch (e.kind) {
    case LogEntry::ContextStart:
      item("(" + e.text + ")");
      break;
    case LogEntry::Message:
      // A continuation already begins with the two spaces stored by addMessage, so it ends up six
      // spaces in.
      if (e.level == 'E') item(e.continuation ? "    " + e.text : e.text);
      break;
    case LogEntry::DataItem:
      if (e.keyword != "__xml__") item(e.keyword + ": " + e.text);
      break;
    case LogEntry::ContextEnd:
      break;
    }
  }
  errorText_.setString(text.c_str());
}

// Expands the line format in one pass, so a placeholder inside a logged text stays text.
void ActivityLog::expandLine(StringBuffer& out, const LogEntry& entry,
                             const char* messageText) const {
  const bool isData = entry.kind == LogEntry::DataItem;
  // A data item prints the time of rendering, a message the time at which it was logged.
  const LogTime t = isData ? currentLogTime() : entry.time;
  const bool isError = entry.isMessage('E');
  std::string message = messageText;
  // Only the message is escaped, and before it is inserted, so markup in the line format, such as
  // "<br>", stays markup.
  if (html_) {
    std::string escaped;
    appendEscaped(escaped, message, true);
    message.swap(escaped);
  }
  std::string line;
  for (const char* p = lineFormat_.getString(); *p;) {
    // A match also moves p past the placeholder, so each branch below only has to write its value.
    auto starts = [&](const char* placeholder) {
      const size_t n = std::strlen(placeholder);
      if (std::strncmp(p, placeholder, n) != 0) return false;
      p += n;
      return true;
    };
    if (*p != '_') {
      line += *p++;
    } else if (starts("_STANDARD_")) {
      appendFormatted(line, "%02d/%02d/%04d %02d:%02d ", t.month, t.day, t.year, t.hour, t.minute);
      line += isError ? "ERROR: " : "INFO:  ";
      line += message;
    } else if (starts("_KEYWORD_")) {
      // For a message the placeholder is written out literally, as there is no keyword to show.
      line += isData ? entry.keyword : "_KEYWORD_";
    } else if (starts("_MESSAGE_")) {
      line += message;
    } else if (starts("_DATETIME_")) {
      appendFormatted(line, "%02d/%02d/%04d %02d:%02d:%02d", t.month, t.day, t.year, t.hour,
                      t.minute, t.second);
    } else if (starts("_STATUS_")) {
      line += isError ? "ERROR" : "INFO";
    } else if (starts("_MDY_")) {
      appendFormatted(line, "%02d/%02d/%04d", t.month, t.day, t.year);
    } else if (starts("_DMY_")) {
      appendFormatted(line, "%02d/%02d/%04d", t.day, t.month, t.year);
    } else if (starts("_HMS_")) {
      appendFormatted(line, "%02d:%02d:%02d", t.hour, t.minute, t.second);
    } else {
      // An underscore that starts no known placeholder is copied alone and the scan goes on behind
      // it, so "_NOPE_" comes out unchanged.
      line += *p++;
    }
  }
  out.appendBytes(line.data(), static_cast<int32_t>(line.size()));
}

int32_t ActivityLog::renderText(StringBuffer& out) const {
  for (int32_t i = 0; i < entries_.getSize(); ++i) {
    const LogEntry& e = *entries_[i];
    if (e.kind == LogEntry::Message && e.level != 'D')
      expandLine(out, e, e.text.c_str());
    else if (e.kind == LogEntry::DataItem)
      expandLine(out, e, (e.keyword + ": " + e.text).c_str());
  }
  // Counts all entries, including debug messages and context marks that printed nothing.
  return entries_.getSize();
}

void ActivityLog::renderXml(StringBuffer& out, bool withDates) const {
  const int32_t count = entries_.getSize();
  // Nothing at all is written for an empty log; saveXml relies on this to choose its placeholder
  // document.
  if (count == 0) return;
  std::string xml = "<TessaryLog>\n";
  std::string indent;
  std::vector<std::string> open; // element names of the open contexts
  for (int32_t i = 0; i < count;) {
    const LogEntry& e = *entries_[i];
    switch (e.kind) {
    case LogEntry::Message: {
      // Lines cut from one text by addMessage are joined again into a single element. They follow
      // each other directly and share a level, so the first entry supplies tag and date. The
      // joined lines keep their stored indent.
      int32_t next = i + 1;
      std::string joined = e.text;
      while (next < count && entries_[next]->kind == LogEntry::Message &&
             entries_[next]->continuation) {
        joined += '\n';
        joined += entries_[next]->text;
        ++next;
      }
      const char* tag = elementForLevel(e.level);
      xml += indent;
      xml += '<';
      xml += tag;
      if (withDates) {
        xml += " date=\"";
        appendFormatted(xml, "%02d/%02d/%04d %02d:%02d:%02d", e.time.month, e.time.day, e.time.year,
                        e.time.hour, e.time.minute, e.time.second);
        xml += '"';
      }
      xml += '>';
      // Made valid first, so that the choice below looks at the text that is really written.
      const std::string safe = xmlSafeText(joined);
      if (next - i > 1 || needsCdataChars(safe))
        appendCdata(xml, safe);
      else
        xml += safe;
      xml += "</";
      xml += tag;
      xml += ">\n";
      // The continuation entries are consumed too, so the loop resumes behind them and skips the
      // ++i below.
      i = next;
      continue;
    }
    case LogEntry::ContextStart:
      // The converted name is kept so that the closing tag matches the opening one exactly.
      open.push_back(xmlSafeName(e.text));
      xml += indent + "<" + open.back() + ">\n";
      indent += "    ";
      break;
    case LogEntry::ContextEnd:
      // An end without a start occurs when the entries were cleared inside a context; it is
      // skipped, as a closing tag would match nothing.
      if (!open.empty()) {
        indent.resize(indent.size() >= 4 ? indent.size() - 4 : 0);
        xml += indent + "</" + open.back() + ">\n";
        open.pop_back();
      }
      break;
    case LogEntry::DataItem:
      if (e.keyword == "__xml__") {
        xml += e.text + "\n";
      } else {
        const std::string name = xmlSafeName(e.keyword);
        const std::string safe = xmlSafeText(e.text);
        xml += indent + "<" + name + ">";
        // A value holding both CDATA markers is escaped character by character; one with only
        // "]]>" still goes into split sections.
        if (needsCdataChars(safe) && !holdsBothCdataMarkers(safe))
          appendCdata(xml, safe);
        else
          appendEscaped(xml, safe);
        xml += "</" + name + ">\n";
      }
      break;
    }
    ++i;
  }
  // Contexts still open while the log is rendered are closed innermost first, without indent, so
  // the document stays complete.
  while (!open.empty()) {
    xml += "</" + open.back() + ">\n";
    open.pop_back();
  }
  xml += "</TessaryLog>\n";
  out.appendBytes(xml.data(), static_cast<int32_t>(xml.size()));
}

bool ActivityLog::saveXml(bool withDates, const char* fileName) const {
  if (!fileName) return false;
  static const char kDeclaration[] =
      "<?xml version=\"1.0\"  encoding=\"utf-8\" standalone=\"yes\" ?>\n";
  // The saved log has CR LF line ends, whatever the platform writes for "\n".
  auto withCrLf = [](const std::string& text) {
    std::string out;
    // The extra sixteenth is only room for the added CRs; the string grows further if there are
    // more.
    out.reserve(text.size() + text.size() / 16);
    for (char c : text) {
      if (c == '\n') out += '\r';
      out += c;
    }
    return out;
  };
  try {
    StringBuffer body;
    renderXml(body, withDates);
    std::string content = kDeclaration;
    if (body.isEmpty())
      content += "<TessaryLog>The log is empty</TessaryLog>";
    else
      content.append(body.getString(), static_cast<size_t>(body.getSize()));
    const std::string bytes = withCrLf(content);
    return static_cast<bool>(atomicfile::replace(nativePath(fileName), bytes));
  } catch (...) {
    atomicfile::replace(nativePath(fileName), "Unexpected exception while saving XML log");
    return false;
  }
}

} // namespace tessaryxml
