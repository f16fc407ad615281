/*
 * Holds the settings' storage; all start at zero, false or empty.
 */
#include "tessaryxml/zip/settings/zip_settings.h"

namespace tessaryxml {

bool zipPasswordProtect = false;
int32_t zipEncryptAlgorithm = 0;
int32_t zipEncryptKeyBits = 0;
thread_local uint32_t zipFirstPassCrc = 0;

StringBuffer& zipPasswordText() {
  // Never deleted, so the reference outlives static destruction at exit.
  static StringBuffer* text = new StringBuffer();
  return *text;
}

} // namespace tessaryxml
