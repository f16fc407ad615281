#pragma once
// The per-user settings store: text values addressed by application, section
// and key. Keys and sections match without regard to case and are written as
// the last writer gave them; a missing key gives the caller's default. Each
// application's store is a text file $XDG_CONFIG_HOME/<application>/settings
// (~/.config when XDG_CONFIG_HOME is not set), rewritten atomically on every
// change. Of a damaged file every line that can be read is kept, and the file
// as found is kept beside it ("settings.damaged", then "settings.damaged.2"
// and so on). A file that cannot be read (no permission, a pipe, a folder) is
// left alone: the store starts empty and never writes over it. Both are
// reported once through takeSettingsProblem.

#include <string>

namespace sys {

std::string GetSetting(const std::string& appName, const std::string& section,
                       const std::string& key, const std::string& defaultValue = std::string());
// False when the store could not be written (the old file is untouched).
bool SaveSetting(const std::string& appName, const std::string& section, const std::string& key,
                 const std::string& value);
bool DeleteSetting(const std::string& appName, const std::string& section);

// While a batch of an application lives, its writes and deletes change the
// store in memory only; the batch's end (or commit) writes the file once, so
// a sequence of changes reaches the file whole or not at all.
class SettingsBatch {
public:
  explicit SettingsBatch(std::string appName);
  ~SettingsBatch();
  SettingsBatch(const SettingsBatch&) = delete;
  SettingsBatch& operator=(const SettingsBatch&) = delete;
  // Writes now; false when the file could not be written (the old one stays).
  bool commit();

private:
  std::string appName_;
  bool open_ = true;
};

std::string settingsFilePath(const std::string& appName);
// What went wrong with the store last (a damaged file kept aside, a file that
// could not be read, a failed write), in words for the user; empty when
// nothing did. Reading it clears it.
std::string takeSettingsProblem();
// Forgets what was read, so that the next use reads the file again.
void reloadSettings();

} // namespace sys
