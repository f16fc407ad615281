// The settings file: "[Section]" lines and "key=value" lines below them,
// each ended by a line feed (a carriage return before it is allowed, as an
// editor elsewhere may write it). Backslash, line breaks, NUL bytes and "=" in
// keys are escaped with a backslash, so any text round-trips. A line that is none of
// these, holds a NUL byte or was cut off by the end of the file is damage:
// it is skipped (a damaged section line takes its keys with it), everything
// else is kept, and the file is kept aside as it was found.

#include "platform/system/settings.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <unordered_map>
#include <vector>

#include "platform/atomic_file/atomic_file.h"

#include "platform/system/files.h"

namespace sys {

namespace {

namespace fs = std::filesystem;

std::string lower(std::string s) {
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return std::tolower(c); });
  return s;
}

struct Entry {
  std::string key; // as last written
  std::string value;
};

struct Section {
  std::string name;
  std::vector<Entry> entries;
  // A restore reads thousands of keys of one section, so they are found
  // through a hash table of the entries' positions (plus 1; 0 is a free
  // slot), at most half full. Entries are only ever added to a section, so
  // the table only grows: `indexed` entries are in it.
  std::vector<uint32_t> slots;
  size_t indexed = 0;
};

// Keys match without regard to case; neither needs a lower-case copy.
size_t keyHash(const std::string& key) {
  uint64_t h = 14695981039346656037ull;
  for (unsigned char c : key)
    h = (h ^ static_cast<unsigned char>(std::tolower(c))) * 1099511628211ull;
  return static_cast<size_t>(h);
}

bool sameKey(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(a[i])) !=
        std::tolower(static_cast<unsigned char>(b[i])))
      return false;
  return true;
}

// The first entry of the section with that key, or null.
Entry* findEntry(Section& section, const std::string& key) {
  std::vector<uint32_t>& slots = section.slots;
  if (slots.size() < 2 * section.entries.size() + 2) {
    size_t size = 16;
    while (size < 4 * section.entries.size())
      size *= 2;
    slots.assign(size, 0);
    section.indexed = 0;
  }
  const size_t mask = slots.size() - 1;
  for (; section.indexed < section.entries.size(); ++section.indexed) {
    const Entry& e = section.entries[section.indexed];
    for (size_t i = keyHash(e.key) & mask;; i = (i + 1) & mask) {
      if (slots[i] == 0) {
        slots[i] = static_cast<uint32_t>(section.indexed + 1);
        break;
      }
      if (sameKey(section.entries[slots[i] - 1].key, e.key)) break; // the first one is found
    }
  }
  for (size_t i = keyHash(key) & mask; slots[i] != 0; i = (i + 1) & mask)
    if (sameKey(section.entries[slots[i] - 1].key, key)) return &section.entries[slots[i] - 1];
  return nullptr;
}

struct NoCaseHash {
  size_t operator()(const std::string& s) const { return keyHash(s); }
};
struct NoCaseEqual {
  bool operator()(const std::string& a, const std::string& b) const { return sameKey(a, b); }
};

// The sections of a file in their order, found by name through a hash table:
// a file of many sections is read, and each of its sections found, in time
// in proportion to its size.
class Sections {
public:
  Section* find(const std::string& name) {
    const auto at = index_.find(name);
    return at == index_.end() ? nullptr : &list_[at->second];
  }
  // A new section takes the name as given.
  Section& findOrAdd(const std::string& name) {
    if (Section* found = find(name)) return *found;
    list_.push_back(Section{name, {}, {}, 0});
    index_.emplace(name, list_.size() - 1);
    return list_.back();
  }
  // False when there is no such section.
  bool remove(const std::string& name) {
    const auto at = index_.find(name);
    if (at == index_.end()) return false;
    list_.erase(list_.begin() + static_cast<std::ptrdiff_t>(at->second));
    index_.clear();
    for (size_t i = 0; i < list_.size(); ++i)
      index_.emplace(list_[i].name, i);
    return true;
  }
  const std::vector<Section>& all() const { return list_; }
  void clear() {
    list_.clear();
    index_.clear();
  }

private:
  std::vector<Section> list_;
  std::unordered_map<std::string, size_t, NoCaseHash, NoCaseEqual> index_;
};

struct Store {
  bool loaded = false;
  Sections sections;
  std::string refusal; // why the file must not be written over; empty when it may be
};

std::map<std::string, Store>& stores() {
  static std::map<std::string, Store> s;
  return s;
}

// Open batches per application (lower case) and whether they hold changes.
struct BatchState {
  int depth = 0;
  bool dirty = false;
};
std::map<std::string, BatchState>& batches() {
  static std::map<std::string, BatchState> b;
  return b;
}

std::string& problem() {
  static std::string p;
  return p;
}

std::string escape(const std::string& s, bool key) {
  std::string out;
  for (char c : s) {
    if (c == '\\')
      out += "\\\\";
    else if (c == '\n')
      out += "\\n";
    else if (c == '\r')
      out += "\\r";
    else if (c == '\0') // a NUL byte in a line is the mark of damage
      out += "\\0";
    else if (key && c == '=')
      out += "\\=";
    else if (key && c == '[' && out.empty())
      out += "\\[";
    else
      out += c;
  }
  return out;
}

bool unescape(const std::string& s, size_t from, size_t to, std::string& out) {
  out.clear();
  for (size_t i = from; i < to; ++i) {
    if (s[i] != '\\') {
      out += s[i];
      continue;
    }
    if (++i >= to) return false;
    switch (s[i]) {
    case '\\':
      out += '\\';
      break;
    case 'n':
      out += '\n';
      break;
    case 'r':
      out += '\r';
      break;
    case '0':
      out += '\0';
      break;
    case '=':
      out += '=';
      break;
    case '[':
      out += '[';
      break;
    default:
      return false;
    }
  }
  return true;
}

// The key's end: the first "=" that is not escaped.
size_t keyEnd(const std::string& line) {
  for (size_t i = 0; i < line.size(); ++i) {
    if (line[i] == '\\')
      ++i;
    else if (line[i] == '=')
      return i;
  }
  return std::string::npos;
}

// What the reader kept of a file and how many lines it had to skip.
struct ReadCounts {
  size_t kept = 0;
  size_t skipped = 0;
};

ReadCounts parse(const std::string& text, Sections& sections) {
  ReadCounts counts;
  Section* current = nullptr;
  size_t start = 0;
  while (start < text.size()) {
    const size_t end = text.find('\n', start);
    std::string line = text.substr(start, end == std::string::npos ? end : end - start);
    start = end == std::string::npos ? text.size() : end + 1;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    // The writer ends every line, so a last line without its end was cut off.
    const bool whole = end != std::string::npos && line.find('\0') == std::string::npos;
    if (whole && line.empty()) continue;
    if (!line.empty() && line.front() == '[') {
      current = nullptr;
      if (!whole || line.back() != ']' || line.size() < 3) {
        ++counts.skipped;
        continue;
      }
      current = &sections.findOrAdd(line.substr(1, line.size() - 2));
      continue;
    }
    const size_t eq = keyEnd(line);
    Entry e;
    if (!whole || !current || eq == std::string::npos || !unescape(line, 0, eq, e.key) ||
        !unescape(line, eq + 1, line.size(), e.value)) {
      ++counts.skipped;
      continue;
    }
    current->entries.push_back(std::move(e));
    ++counts.kept;
  }
  return counts;
}

// Reads the store once. A file that cannot be read is left alone and never
// written over; a damaged one gives what can be read of it and is kept aside
// first. Either is told once (takeSettingsProblem).
Store& load(const std::string& app) {
  Store& s = stores()[lower(app)];
  if (s.loaded) return s;
  s.loaded = true;
  s.sections.clear();
  s.refusal.clear();
  const std::string path = settingsFilePath(app);
  std::string bytes, reason;
  int code = 0;
  if (!readWholeFile(path, bytes, &reason, &code)) {
    if (code == ENOENT) return s; // the first run
    s.refusal = "the settings file " + path + " could not be read (" + reason + ")";
    problem() = "The settings file " + path + " could not be read: " + reason +
                ". The settings start from their defaults, and that file is left as it is.";
    return s;
  }
  const ReadCounts counts = parse(bytes, s.sections);
  if (counts.skipped == 0) return s;
  std::string text = "The settings file " + path +
                     " was damaged: " + std::to_string(counts.skipped) +
                     (counts.skipped == 1 ? " line" : " lines") + " could not be read. The " +
                     std::to_string(counts.kept) + " settings that could be read were kept";
  const std::string copy = atomicfile::keepDamagedCopy(path, false);
  if (!copy.empty()) {
    text += ", and the damaged file is kept as " + copy + ".";
  } else {
    const std::string why = std::strerror(errno);
    s.refusal = "the damaged settings file " + path + " could not be kept aside (" + why + ")";
    text += ", but the damaged file could not be kept aside (" + why +
            "), so it is left as it is and the settings are not saved over it.";
  }
  problem() = text;
  return s;
}

bool writeStore(const std::string& app, const Store& s);

bool store(const std::string& app, const Store& s) {
  auto batch = batches().find(lower(app));
  if (batch != batches().end() && batch->second.depth > 0) {
    batch->second.dirty = true;
    return true;
  }
  return writeStore(app, s);
}

bool writeStore(const std::string& app, const Store& s) {
  if (!s.refusal.empty()) {
    problem() = "The settings were not saved: " + s.refusal + ".";
    return false;
  }
  std::string text;
  for (const Section& section : s.sections.all()) {
    text += "[" + section.name + "]\n";
    for (const Entry& e : section.entries)
      text += escape(e.key, true) + "=" + escape(e.value, false) + "\n";
  }
  const std::string path = settingsFilePath(app);
  std::error_code ec;
  fs::create_directories(fs::path(path).parent_path(), ec);
  std::string error;
  if (!writeFileAtomically(path, text, &error)) {
    problem() = "The settings could not be written to " + path + ": " + error;
    return false;
  }
  return true;
}

} // namespace

std::string settingsFilePath(const std::string& appName) {
  return joinPath(joinPath(xdgFolder("XDG_CONFIG_HOME", ".config"), appName), "settings");
}

std::string GetSetting(const std::string& appName, const std::string& section,
                       const std::string& key, const std::string& defaultValue) {
  Store& s = load(appName);
  if (Section* found = s.sections.find(section))
    if (const Entry* e = findEntry(*found, key)) return e->value;
  return defaultValue;
}

bool SaveSetting(const std::string& appName, const std::string& section, const std::string& key,
                 const std::string& value) {
  Store& s = load(appName);
  Section* found = &s.sections.findOrAdd(section);
  found->name = section;
  if (Entry* e = findEntry(*found, key)) {
    e->key = key;
    e->value = value;
  } else {
    found->entries.push_back(Entry{key, value});
  }
  return store(appName, s);
}

bool DeleteSetting(const std::string& appName, const std::string& section) {
  Store& s = load(appName);
  return s.sections.remove(section) ? store(appName, s) : true;
}

SettingsBatch::SettingsBatch(std::string appName) : appName_(std::move(appName)) {
  ++batches()[lower(appName_)].depth;
}

SettingsBatch::~SettingsBatch() {
  commit();
}

bool SettingsBatch::commit() {
  if (!open_) return true;
  open_ = false;
  BatchState& b = batches()[lower(appName_)];
  --b.depth;
  if (b.depth > 0 || !b.dirty) return true;
  b.dirty = false;
  return writeStore(appName_, load(appName_));
}

std::string takeSettingsProblem() {
  std::string p = std::move(problem());
  problem().clear();
  return p;
}

void reloadSettings() {
  stores().clear();
}

} // namespace sys
