/*
 * Walks the registry one key at a time, giving up with a null result at the first step that fails.
 * Reading goes from a ProgID to its class identifier and on to the server's path; writing goes
 * from Software to the company and product keys, each opened if present and created if not. Each
 * opened handle sits in a RegKey, so every early return closes the keys taken so far.
 */
#include "tessaryxml/base/ts_registry.h"

#include <cstdlib>
#include <cstring>

namespace tessaryxml {
namespace {

// Keys the helper creates: readable, and open for new subkeys and values.
constexpr REGSAM kCreateAccess = KEY_READ | KEY_CREATE_SUB_KEY | KEY_SET_VALUE;

// A null parent or name gives a null key, so callers may pass on unchecked arguments. An empty
// name is not caught here.
RegKey openKey(HKEY parent, const char* name, REGSAM access) {
  HKEY key = nullptr;
  if (!parent || !name) return nullptr;
  if (RegOpenKeyExA(parent, name, 0, access, &key) != ERROR_SUCCESS) return nullptr;
  return RegKey(key);
}

} // namespace

CharBlock TS_Registry::serverPathForProgId(const char* progId) const {
  if (!progId || !*progId) return nullptr;
  RegKey progIdKey = openKey(HKEY_CLASSES_ROOT, progId, access_);
  if (!progIdKey) return nullptr;
  RegKey clsidKey = openSubKey(progIdKey.get(), "CLSID");
  if (!clsidKey) return nullptr;
  CharBlock clsid = queryStringValue(clsidKey.get(), nullptr);
  if (!clsid) return nullptr;
  return serverPathForClsid(clsid.get());
}

CharBlock TS_Registry::serverPathForClsid(const char* clsid) const {
  // An empty identifier can also come from serverPathForProgId: a stored value that is a lone NUL
  // has size 1 and yields a non-null, empty text.
  if (!clsid || !*clsid) return nullptr;
  RegKey classes = openKey(HKEY_CLASSES_ROOT, "CLSID", access_);
  if (!classes) return nullptr;
  RegKey classKey = openSubKey(classes.get(), clsid);
  if (!classKey) return nullptr;
  RegKey server = openSubKey(classKey.get(), "InprocServer32");
  if (!server) return nullptr;
  return queryStringValue(server.get(), nullptr);
}

bool TS_Registry::setStringValue(const char* company, const char* product, const char* valueName,
                                 const char* text) const {
  RegKey key = openProductKey(company, product);
  if (!key) return false;
  return setValue(key.get(), valueName, text) == 0;
}

// A company key created here stays in the store when the product key then cannot be opened or
// created.
RegKey TS_Registry::openProductKey(const char* company, const char* product) const {
  RegKey companyKey = openCompanyKey(company);
  if (!companyKey) companyKey = createCompanyKey(company);
  if (!companyKey) return nullptr;
  RegKey productKey = openSubKey(companyKey.get(), product);
  if (!productKey) productKey = createSubKey(companyKey.get(), product);
  // An opened key carries access_ and a created one kCreateAccess; both include the right to set
  // values that setValue needs.
  return productKey;
}

RegKey TS_Registry::openCompanyKey(const char* company) const {
  RegKey software = openKey(HKEY_LOCAL_MACHINE, "Software", access_);
  if (!software) return nullptr;
  return openSubKey(software.get(), company);
}

RegKey TS_Registry::createCompanyKey(const char* company) const {
  // Looked up again although openProductKey has just tried, so that a direct caller also gets an
  // existing key.
  if (RegKey existing = openCompanyKey(company)) return existing;
  RegKey software = openKey(HKEY_LOCAL_MACHINE, "Software", access_);
  if (!software) return nullptr;
  return createSubKey(software.get(), company);
}

RegKey TS_Registry::openSubKey(HKEY parent, const char* name) const {
  return openKey(parent, name, access_);
}

RegKey TS_Registry::createSubKey(HKEY parent, const char* name) const {
  if (RegKey existing = openSubKey(parent, name)) return existing;
  if (!parent || !name) return nullptr;
  HKEY key = nullptr;
  // Registry creation also opens a key that already exists, so a key that refused access_ above
  // may still open here with the narrower kCreateAccess.
  if (RegCreateKeyExA(parent, name, 0, nullptr, REG_OPTION_NON_VOLATILE, kCreateAccess, nullptr,
                      &key, nullptr) != ERROR_SUCCESS) {
    return nullptr;
  }
  return RegKey(key);
}

int TS_Registry::setValue(HKEY key, const char* valueName, const char* text) const {
  if (!key || !text) return -1;
  // For "/a/lib.so" this is 9 + 1 = 10 bytes.
  const DWORD size = static_cast<DWORD>(std::strlen(text) + 1);
  const LONG rc =
      RegSetValueExA(key, valueName, 0, REG_SZ, reinterpret_cast<const BYTE*>(text), size);
  return rc == ERROR_SUCCESS ? 0 : -1;
}

CharBlock TS_Registry::queryStringValue(HKEY key, const char* valueName) const {
  if (!key) return nullptr;
  DWORD size = 0;
  // The first query passes no buffer and learns only the size.
  if (RegQueryValueExA(key, valueName, nullptr, nullptr, nullptr, &size) != ERROR_SUCCESS ||
      size == 0) {
    return nullptr;
  }
  // One byte more than asked, kept 0, so the block is a text even when the store's value is
  // not NUL-terminated.
  CharBlock block(static_cast<char*>(std::calloc(size + 1, 1)));
  if (!block) return nullptr;
  // The capacity passed is size, not size + 1, which keeps the last byte 0: three stored bytes
  // without a NUL land in a block of four. A value that has grown since the first query makes the
  // second one fail, and the result is null.
  DWORD read = size;
  if (RegQueryValueExA(key, valueName, nullptr, nullptr, reinterpret_cast<BYTE*>(block.get()),
                       &read) != ERROR_SUCCESS) {
    return nullptr;
  }
  return block;
}

} // namespace tessaryxml
