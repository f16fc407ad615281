#pragma once
// The program's settings store: application "huewright", sections "Settings"
// and "Colors", text values. Numbers and flags are read with their key's
// type; text that is not such a value, or a number the type cannot hold,
// gives the default, so a hand-edited store never stops the program.

#include <cstdint>
#include <string>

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

// "prefix" + index + ")": "Picture33(" and 3 make "Picture33(3)".
std::string indexedKey(const std::string& prefix, int index);

} // namespace huewright
