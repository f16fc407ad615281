// The settings file: "[Section]" lines and "key=value" lines below them.
// Backslash, line breaks and "=" in keys are escaped with a backslash, so
// any text round-trips; a line that is none of these makes the file damaged.

#include "platform/system/settings.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <vector>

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
};

struct Store {
  bool loaded = false;
  std::vector<Section> sections;
};

std::map<std::string, Store>& stores() {
  static std::map<std::string, Store> s;
  return s;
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

bool parse(const std::string& text, std::vector<Section>& sections) {
  std::istringstream in(text);
  std::string line;
  Section* current = nullptr;
  while (std::getline(in, line)) {
    if (line.empty()) continue;
    if (line.front() == '[') {
      if (line.back() != ']' || line.size() < 3) return false;
      sections.push_back(Section{line.substr(1, line.size() - 2), {}});
      current = &sections.back();
      continue;
    }
    const size_t eq = keyEnd(line);
    if (!current || eq == std::string::npos) return false;
    Entry e;
    if (!unescape(line, 0, eq, e.key) || !unescape(line, eq + 1, line.size(), e.value))
      return false;
    current->entries.push_back(std::move(e));
  }
  return true;
}

Store& load(const std::string& app) {
  Store& s = stores()[lower(app)];
  if (s.loaded) return s;
  s.loaded = true;
  s.sections.clear();
  const std::string path = settingsFilePath(app);
  std::ifstream in(path, std::ios::binary);
  if (!in) return s;
  std::stringstream buffer;
  buffer << in.rdbuf();
  if (!parse(buffer.str(), s.sections)) {
    s.sections.clear();
    std::error_code ec;
    fs::rename(path, path + ".damaged", ec);
    problem() = "The settings file " + path + " was damaged; it was kept as " + path +
                ".damaged and the settings start empty.";
  }
  return s;
}

bool store(const std::string& app, const Store& s) {
  std::string text;
  for (const Section& section : s.sections) {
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

Section* findSection(Store& s, const std::string& name) {
  for (Section& section : s.sections)
    if (lower(section.name) == lower(name)) return &section;
  return nullptr;
}

} // namespace

std::string settingsFilePath(const std::string& appName) {
  const char* config = std::getenv("XDG_CONFIG_HOME");
  const std::string base =
      config && *config ? std::string(config)
                        : std::string(std::getenv("HOME") ? std::getenv("HOME") : ".") + "/.config";
  return base + "/" + appName + "/settings";
}

std::string GetSetting(const std::string& appName, const std::string& section,
                       const std::string& key, const std::string& defaultValue) {
  Store& s = load(appName);
  if (Section* found = findSection(s, section))
    for (const Entry& e : found->entries)
      if (lower(e.key) == lower(key)) return e.value;
  return defaultValue;
}

bool SaveSetting(const std::string& appName, const std::string& section, const std::string& key,
                 const std::string& value) {
  Store& s = load(appName);
  Section* found = findSection(s, section);
  if (!found) {
    s.sections.push_back(Section{section, {}});
    found = &s.sections.back();
  }
  found->name = section;
  bool set = false;
  for (Entry& e : found->entries) {
    if (lower(e.key) == lower(key)) {
      e.key = key;
      e.value = value;
      set = true;
      break;
    }
  }
  if (!set) found->entries.push_back(Entry{key, value});
  return store(appName, s);
}

bool DeleteSetting(const std::string& appName, const std::string& section) {
  Store& s = load(appName);
  const auto before = s.sections.size();
  s.sections.erase(
      std::remove_if(s.sections.begin(), s.sections.end(),
                     [&](const Section& x) { return lower(x.name) == lower(section); }),
      s.sections.end());
  return s.sections.size() == before ? true : store(appName, s);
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
