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
#include <unordered_set>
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

bool startsWithNoCase(const std::string& s, const std::string& prefix) {
  return s.size() >= prefix.size() && sameKey(s.substr(0, prefix.size()), prefix);
}

// One change of this copy's, kept until it is in the file.
struct Change {
  enum Kind { Set, Keep, DeleteSection, SetGroup, KeepGroup };
  Kind kind;
  std::vector<SettingValue> values; // one for Set and Keep
  SettingsGroup group;
  std::string section; // DeleteSection
};

bool holds(Sections& sections, const SettingValue& v) {
  Section* section = sections.find(v.section);
  return section && findEntry(*section, v.key);
}

bool holdsAnyOf(Sections& sections, const SettingsGroup& group) {
  for (const KeyPrefix& k : group)
    if (const Section* section = sections.find(k.section))
      for (const Entry& e : section->entries)
        if (startsWithNoCase(e.key, k.prefix)) return true;
  return false;
}

void set(Sections& sections, const SettingValue& v) {
  Section& section = sections.findOrAdd(v.section);
  section.name = v.section;
  if (Entry* e = findEntry(section, v.key)) {
    e->key = v.key;
    e->value = v.value;
  } else {
    section.entries.push_back(Entry{v.key, v.value});
  }
}

void removeGroup(Sections& sections, const SettingsGroup& group) {
  for (const KeyPrefix& k : group) {
    Section* section = sections.find(k.section);
    if (!section) continue;
    std::erase_if(section->entries,
                  [&](const Entry& e) { return startsWithNoCase(e.key, k.prefix); });
    section->slots.clear(); // positions moved: the table is made again
    section->indexed = 0;
  }
}

void apply(Sections& sections, const Change& c) {
  switch (c.kind) {
  case Change::Set:
    set(sections, c.values[0]);
    break;
  case Change::Keep:
    if (!holds(sections, c.values[0])) set(sections, c.values[0]);
    break;
  case Change::DeleteSection:
    sections.remove(c.section);
    break;
  case Change::SetGroup:
    removeGroup(sections, c.group);
    for (const SettingValue& v : c.values)
      set(sections, v);
    break;
  case Change::KeepGroup:
    if (!holdsAnyOf(sections, c.group))
      for (const SettingValue& v : c.values)
        set(sections, v);
    break;
  }
}

// What a change is about, the same text for the same setting, key, group or
// section in any case.
std::string targetOf(const Change& c) {
  std::string target;
  auto add = [&](const std::string& part) {
    target += std::to_string(part.size()) + ":" + lower(part);
  };
  switch (c.kind) {
  case Change::Set:
  case Change::Keep:
    target = "key ";
    add(c.values[0].section);
    add(c.values[0].key);
    break;
  case Change::SetGroup:
  case Change::KeepGroup:
    target = "group ";
    for (const KeyPrefix& k : c.group) {
      add(k.section);
      add(k.prefix);
    }
    break;
  case Change::DeleteSection:
    target = "section ";
    add(c.section);
    break;
  }
  return target;
}

// Of several changes about the same thing, the last one counts.
void dropSuperseded(std::vector<Change>& pending) {
  std::unordered_set<std::string> later;
  std::vector<Change> kept;
  for (auto c = pending.rbegin(); c != pending.rend(); ++c)
    if (later.insert(targetOf(*c)).second) kept.push_back(std::move(*c));
  std::reverse(kept.begin(), kept.end());
  pending = std::move(kept);
}

struct Store {
  bool loaded = false;
  Sections sections;           // the file as last read or written, with `pending` applied
  std::vector<Change> pending; // this copy's changes not yet in the file
  atomicfile::Stamp handled;   // a damaged file already kept aside and told
};

std::map<std::string, Store>& stores() {
  static std::map<std::string, Store> s;
  return s;
}

// Open batches per application (lower case).
std::map<std::string, int>& batches() {
  static std::map<std::string, int> b;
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

// What a read of the file gave: what could be read of it, what to tell, and
// when it must not be written over, why.
struct FileRead {
  Sections sections;
  std::string problem;
  std::string refusal;
  atomicfile::Stamp stamp;
};

// Reads the file. One that cannot be read is left alone and never written
// over; a damaged one gives what can be read of it and is kept aside first,
// unless it is the one `handled` already kept.
FileRead readStoreFile(const std::string& path, const atomicfile::Stamp& handled) {
  FileRead r;
  r.stamp = atomicfile::stampOf(path);
  std::string bytes, reason;
  int code = 0;
  if (!readWholeFile(path, bytes, &reason, &code)) {
    if (code == ENOENT) return r; // the first run
    r.refusal = "the settings file " + path + " could not be read (" + reason + ")";
    r.problem = "The settings file " + path + " could not be read: " + reason +
                ". The settings start from their defaults, and that file is left as it is.";
    return r;
  }
  const ReadCounts counts = parse(bytes, r.sections);
  if (counts.skipped == 0 || r.stamp == handled) return r;
  r.problem = "The settings file " + path + " was damaged: " + std::to_string(counts.skipped) +
              (counts.skipped == 1 ? " line" : " lines") + " could not be read. The " +
              std::to_string(counts.kept) + " settings that could be read were kept";
  const std::string copy = atomicfile::keepDamagedCopy(path, false);
  if (!copy.empty()) {
    r.problem += ", and the damaged file is kept as " + copy + ".";
    r.stamp = atomicfile::stampOf(path); // a second name changes the file's own times
  } else {
    const std::string why = std::strerror(errno);
    r.refusal = "the damaged settings file " + path + " could not be kept aside (" + why + ")";
    r.problem += ", but the damaged file could not be kept aside (" + why +
                 "), so it is left as it is and the settings are not saved over it.";
  }
  return r;
}

// Reads the store once; what went wrong is told once (takeSettingsProblem).
Store& load(const std::string& app) {
  Store& s = stores()[lower(app)];
  if (s.loaded) return s;
  s = Store{};
  s.loaded = true;
  FileRead read = readStoreFile(settingsFilePath(app), s.handled);
  s.sections = std::move(read.sections);
  if (!read.problem.empty()) problem() = read.problem;
  if (!read.problem.empty() && read.refusal.empty()) s.handled = read.stamp;
  return s;
}

std::string formatStore(const Sections& sections) {
  std::string text;
  for (const Section& section : sections.all()) {
    text += "[" + section.name + "]\n";
    for (const Entry& e : section.entries)
      text += escape(e.key, true) + "=" + escape(e.value, false) + "\n";
  }
  return text;
}

// Puts this copy's changes into the file as it is now, under the lock of
// its folder that every copy takes for this.
bool writeChanges(const std::string& app, Store& s) {
  if (s.pending.empty()) return true;
  const std::string path = settingsFilePath(app);
  const std::string folder = fs::path(path).parent_path().string();
  std::error_code ec;
  fs::create_directories(folder, ec);
  const atomicfile::FolderLock lock(folder);
  FileRead now = readStoreFile(path, s.handled);
  if (!now.refusal.empty()) {
    problem() = "The settings were not saved: " + now.refusal + ".";
    return false;
  }
  if (!now.problem.empty()) problem() = now.problem; // damaged since it was read
  dropSuperseded(s.pending);
  for (const Change& c : s.pending)
    apply(now.sections, c);
  const atomicfile::Result written = atomicfile::replace(path, formatStore(now.sections));
  if (!written) {
    problem() = "The settings could not be written to " + path + ": " + written.reason();
    return false;
  }
  s.sections = std::move(now.sections);
  s.pending.clear();
  s.handled = {};
  return true;
}

// Applies a change in memory and writes it, or leaves it to the open batch.
bool change(const std::string& app, Change c) {
  Store& s = load(app);
  apply(s.sections, c);
  s.pending.push_back(std::move(c));
  const auto batch = batches().find(lower(app));
  if (batch != batches().end() && batch->second > 0) return true;
  return writeChanges(app, s);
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
  return change(appName, Change{Change::Set, {{section, key, value}}, {}, {}});
}

bool KeepSetting(const std::string& appName, const std::string& section, const std::string& key,
                 const std::string& value) {
  return change(appName, Change{Change::Keep, {{section, key, value}}, {}, {}});
}

bool DeleteSetting(const std::string& appName, const std::string& section) {
  return change(appName, Change{Change::DeleteSection, {}, {}, section});
}

bool SaveSettingGroup(const std::string& appName, const SettingsGroup& group,
                      const std::vector<SettingValue>& values) {
  return change(appName, Change{Change::SetGroup, values, group, {}});
}

bool KeepSettingGroup(const std::string& appName, const SettingsGroup& group,
                      const std::vector<SettingValue>& values) {
  return change(appName, Change{Change::KeepGroup, values, group, {}});
}

SettingsBatch::SettingsBatch(std::string appName) : appName_(std::move(appName)) {
  ++batches()[lower(appName_)];
}

SettingsBatch::~SettingsBatch() {
  commit();
}

bool SettingsBatch::commit() {
  if (!open_) return true;
  open_ = false;
  if (--batches()[lower(appName_)] > 0) return true;
  return writeChanges(appName_, load(appName_));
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
