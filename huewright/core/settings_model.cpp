/*
 * Reads typed values from the text store and, at exit, writes back this copy's changes. Each typed
 * reader hands its default to the store as text and uses it again as the fallback for text that
 * does not convert. startingSettings prepares the baseline after the restore; storeSettings later
 * compares the current list with it by position, so both must list the settings in the same order.
 */
#include "huewright/core/settings_model.h"

#include <cmath>
#include <optional>

#include "platform/system/settings.h"
#include "platform/vbrt/conversions.h"
#include "platform/vbrt/text.h"

namespace huewright {

std::string readSetting(const std::string& section, const std::string& key,
                        const std::string& defaultValue) {
  return sys::GetSetting(kSettingsApp, section, key, defaultValue);
}

bool writeSetting(const std::string& section, const std::string& key, const std::string& text) {
  return sys::SaveSetting(kSettingsApp, section, key, text);
}

bool deleteSettingSection(const std::string& section) {
  return sys::DeleteSetting(kSettingsApp, section);
}

int32_t textToInt32(const std::string& text, int32_t fallback) {
  const std::optional<double> n = vbrt::parseNumber(text);
  if (!n || !std::isfinite(*n)) return fallback;
  const double v = vbrt::roundHalfEven(*n);
  // Checked while still a double, because casting a value outside the int32_t range is undefined
  // behaviour.
  if (v < -2147483648.0 || v > 2147483647.0) return fallback;
  return static_cast<int32_t>(v);
}

int16_t textToInt16(const std::string& text, int16_t fallback) {
  // INT32_MIN marks text that could not be read; it lies outside the 16-bit range, so no usable
  // number is lost. "40000" converts here but fails the range test and gives the fallback.
  const int32_t v = textToInt32(text, INT32_MIN);
  if (v == INT32_MIN || v < -32768 || v > 32767) return fallback;
  return static_cast<int16_t>(v);
}

bool textToFlag(const std::string& text, bool fallback) {
  return vbrt::tryCBool(text).value_or(fallback);
}

int16_t readSettingInt16(const std::string& section, const std::string& key, int16_t defaultValue) {
  return textToInt16(readSetting(section, key, vbrt::CStr(static_cast<int32_t>(defaultValue))),
                     defaultValue);
}

int32_t readSettingInt32(const std::string& section, const std::string& key, int32_t defaultValue) {
  return textToInt32(readSetting(section, key, vbrt::CStr(defaultValue)), defaultValue);
}

bool readSettingFlag(const std::string& section, const std::string& key, bool defaultValue) {
  return textToFlag(readSetting(section, key, vbrt::boolText(defaultValue)), defaultValue);
}

namespace {
// The text stored under a key, when there is one.
std::optional<std::string> storedText(const std::string& section, const std::string& key) {
  // A missing key returns the default passed in. A stored "\x01" looks absent on the first round,
  // but the second asks with "\x02" and returns it.
  for (const char* absent : {"\x01", "\x02"}) // a stored text can equal one of them, not both
    if (std::string text = readSetting(section, key, absent); text != absent) return text;
  return std::nullopt;
}
} // namespace

StoredSettings startingSettings(StoredSettings restored) {
  for (StoredSetting& item : restored) {
    if (item.group.empty()) continue;
    for (const sys::SettingValue& v : item.values)
      if (const auto text = storedText(v.section, v.key); text && *text != v.value) {
        // With its values emptied, the list differs from any non-empty one at exit, so
        // storeSettings saves the group whole. One differing key is enough; a key with no stored
        // text does not count as a difference.
        item.values.clear();
        break;
      }
  }
  return restored;
}

bool storeSettings(const StoredSettings& now, const StoredSettings& start) {
  sys::SettingsBatch batch(kSettingsApp);
  for (size_t i = 0; i < now.size(); ++i) {
    const StoredSetting& item = now[i];
    // An item beyond the end of start has nothing to compare with and counts as changed; the size
    // test must come first to keep the index valid.
    const bool changed = i >= start.size() || start[i].values != item.values;
    if (!item.group.empty()) {
      if (changed)
        sys::SaveSettingGroup(kSettingsApp, item.group, item.values);
      else
        sys::KeepSettingGroup(kSettingsApp, item.group, item.values);
      continue;
    }
    for (const sys::SettingValue& v : item.values) {
      if (changed)
        sys::SaveSetting(kSettingsApp, v.section, v.key, v.value);
      else
        sys::KeepSetting(kSettingsApp, v.section, v.key, v.value);
    }
  }
  return batch.commit();
}

std::string indexedKey(const std::string& prefix, int index) {
  return prefix + std::to_string(index) + ")";
}

} // namespace huewright
