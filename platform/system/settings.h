#pragma once
// The per-user settings store: text values addressed by application, section
// and key. Keys and sections match without regard to case and are written as
// the last writer gave them; a missing key gives the caller's default. Each
// application's store is a text file $XDG_CONFIG_HOME/<application>/settings
// (~/.config when XDG_CONFIG_HOME is not set), rewritten atomically on every
// change. A file that cannot be read as a store is kept beside it as
// "settings.damaged", reported, and the store starts empty.

#include <string>

namespace sys {

std::string GetSetting(const std::string& appName, const std::string& section,
                       const std::string& key, const std::string& defaultValue = std::string());
// False when the store could not be written (the old file is untouched).
bool SaveSetting(const std::string& appName, const std::string& section, const std::string& key,
                 const std::string& value);
bool DeleteSetting(const std::string& appName, const std::string& section);

std::string settingsFilePath(const std::string& appName);
// What went wrong with the store last (a damaged file kept aside, a failed
// write); empty when nothing did. Reading it clears it.
std::string takeSettingsProblem();
// Forgets what was read, so that the next use reads the file again.
void reloadSettings();

} // namespace sys
