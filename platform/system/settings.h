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
//
// Several copies of a program may run at once on one store. A write takes
// the file as it is then (read again under a lock the copies share) and puts
// into it the changes this copy made since it last wrote: what SaveSetting,
// SaveSettingGroup and DeleteSetting gave replaces what the file holds, what
// KeepSetting and KeepSettingGroup gave goes in only where the file holds
// nothing of it, and every other key stays as the file has it. So two copies
// that changed different settings both keep their changes.

#include <string>
#include <vector>

namespace sys {

struct SettingValue {
  std::string section, key, value;
  bool operator==(const SettingValue&) const = default;
};
// Keys that are only ever written and taken together, as one list: in each
// section named, every key that starts with its prefix.
struct KeyPrefix {
  std::string section, prefix;
};
using SettingsGroup = std::vector<KeyPrefix>;

// The value stored, with this copy's changes; the default when there is none.
std::string GetSetting(const std::string& appName, const std::string& section,
                       const std::string& key, const std::string& defaultValue = std::string());
// A change of this copy's. False when the store could not be written (the
// old file is untouched; the change is tried again with the next write).
bool SaveSetting(const std::string& appName, const std::string& section, const std::string& key,
                 const std::string& value);
bool DeleteSetting(const std::string& appName, const std::string& section);
// The group's keys become exactly these values: the file's keys of the group
// all go, whichever copy wrote them.
bool SaveSettingGroup(const std::string& appName, const SettingsGroup& group,
                      const std::vector<SettingValue>& values);
// A value this copy holds but did not change: the file keeps its own, and
// the value is written only where the file holds none (for a group, no key
// of the group at all).
bool KeepSetting(const std::string& appName, const std::string& section, const std::string& key,
                 const std::string& value);
bool KeepSettingGroup(const std::string& appName, const SettingsGroup& group,
                      const std::vector<SettingValue>& values);

// While a batch of an application lives, its writes and deletes change the
// store in memory only; the batch's end (or commit) writes the file once, so
// a sequence of changes reaches the file whole or not at all. A later change
// of a setting not yet written takes the place of the earlier one.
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
