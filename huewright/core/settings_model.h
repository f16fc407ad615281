#pragma once
// The program's settings store: application "huewright", sections "Settings"
// and "Colors", text values. Numbers and flags are read with their key's
// type; text that is not such a value, or a number the type cannot hold,
// gives the default, so a hand-edited store never stops the program.

#include <cstdint>
#include <string>
#include <vector>

#include "platform/system/settings.h"

namespace huewright {

inline const char kSettingsApp[] = "huewright";

std::string readSetting(const std::string& section, const std::string& key,
                        const std::string& defaultValue);
bool writeSetting(const std::string& section, const std::string& key, const std::string& text);
bool deleteSettingSection(const std::string& section);

int16_t readSettingInt16(const std::string& section, const std::string& key, int16_t defaultValue);
int32_t readSettingInt32(const std::string& section, const std::string& key, int32_t defaultValue);
bool readSettingFlag(const std::string& section, const std::string& key, bool defaultValue);

// The same rules for a text that comes from elsewhere (a session file, a box).
int16_t textToInt16(const std::string& text, int16_t fallback);
int32_t textToInt32(const std::string& text, int32_t fallback);
bool textToFlag(const std::string& text, bool fallback);

// One thing the exit stores: a single setting, or a list of settings that is
// only ever stored and taken whole (its group of keys).
struct StoredSetting {
  sys::SettingsGroup group;              // none for a single setting
  std::vector<sys::SettingValue> values; // one for a single setting
};
using StoredSettings = std::vector<StoredSetting>;

// The settings as the restore made them, as the start an exit compares with;
// but a list the store held otherwise (one the restore shortened to what the
// program keeps, or took values of it could not read) counts as not stored
// yet, so that the exit stores it as the program keeps it.
StoredSettings startingSettings(StoredSettings restored);

// Stores `now` in one write; false when it could not be written
// (sys::takeSettingsProblem says why). `start` is the same list as this copy
// had it at start: what differs from it is this copy's change and replaces
// what the store holds; the rest goes in only where the store holds nothing
// of it, so what another copy changed meanwhile stays.
bool storeSettings(const StoredSettings& now, const StoredSettings& start);

// "prefix" + index + ")": "Picture33(" and 3 make "Picture33(3)".
std::string indexedKey(const std::string& prefix, int index);

} // namespace huewright
