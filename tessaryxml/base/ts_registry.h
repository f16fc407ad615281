#pragma once

// TS_Registry: the few registry operations the component's registration needs. It finds the
// file of an in-process server from its ProgID or class identifier, and writes a string value
// below a company and product key under HKEY_LOCAL_MACHINE\Software. Every failure is a null
// or false result; nothing is logged.

#include <cstdint>
#include <memory>
#include <type_traits>

#include "platform/registry/registry.h"
#include "tessaryxml/base/tessary_object.h"

namespace tessaryxml {

struct RegKeyCloser {
  void operator()(HKEY key) const noexcept {
    if (key) RegCloseKey(key);
  }
};
// An open key, closed when it goes.
using RegKey = std::unique_ptr<std::remove_pointer_t<HKEY>, RegKeyCloser>;

class TS_Registry {
public:
  TS_Registry() = default;
  virtual ~TS_Registry() = default;

  // The default value of HKCR\<progId>\CLSID, then serverPathForClsid; null when any step fails.
  CharBlock serverPathForProgId(const char* progId) const;
  // The default value of HKCR\CLSID\<clsid>\InprocServer32; null for a null or empty text.
  CharBlock serverPathForClsid(const char* clsid) const;
  // Writes the REG_SZ value below HKLM\Software\<company>\<product>, creating both keys.
  bool setStringValue(const char* company, const char* product, const char* valueName,
                      const char* text) const;

  RegKey openProductKey(const char* company, const char* product) const;
  RegKey openCompanyKey(const char* company) const;
  RegKey createCompanyKey(const char* company) const;
  RegKey openSubKey(HKEY parent, const char* name) const;
  RegKey createSubKey(HKEY parent, const char* name) const;
  // 0 on success, -1 on failure. The stored size includes the terminating NUL.
  int setValue(HKEY key, const char* valueName, const char* text) const;
  // A copy of the value's bytes as the store holds them (normally a NUL-terminated text); null
  // for a missing or empty value. A null name reads the key's default value.
  CharBlock queryStringValue(HKEY key, const char* valueName) const;

  REGSAM accessMask() const { return access_; }

private:
  REGSAM access_ = KEY_ALL_ACCESS;
};

} // namespace tessaryxml
