// Activation of in-process servers by class identifier.
//
// Loaded libraries are kept in one process-wide list; each path is opened
// once and closed only by CoFreeUnusedLibraries when the library agrees. The
// lock is recursive because a factory may create further objects (through
// CoCreateInstance) while it makes its own.

#include "platform/com/activation.h"

#include <dlfcn.h>

#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "platform/com/bstr.h"
#include "platform/com/com_ptr.h"
#include "platform/com/error_info.h"
#include "platform/registry/registry.h"

namespace {

// Copying one copies only the raw handle and function pointers; nothing closes the handle when a
// copy goes. The entry in the list stands for the one dlopen, and erasing it goes together with
// the dlclose.
struct Library {
  std::string path;
  void* handle;
  DllGetClassObjectFunction getClassObject;
  DllCanUnloadNowFunction canUnloadNow;
};

std::recursive_mutex& librariesMutex() {
  static std::recursive_mutex m;
  return m;
}

// Allocated and never deleted, so code that still runs while statics are being destroyed finds a
// valid list.
std::vector<Library>& libraries() {
  static std::vector<Library>* list = new std::vector<Library>; // lives until exit
  return *list;
}

// Counted per thread: a CoInitialize on one thread does not let another create objects.
thread_local int initializeCount = 0;

// Describes a failure of the runtime itself to the caller.
HRESULT fail(HRESULT hr, const std::string& description) {
  com::ComPtr<ICreateErrorInfo> create;
  // The error text is best effort. When no error object can be made, the caller still gets hr.
  if (SUCCEEDED(CreateErrorInfo(create.put()))) {
    const std::u16string text = com::toUtf16(description);
    const std::u16string source = u"CoCreateInstance";
    create->SetDescription(const_cast<LPOLESTR>(text.c_str()));
    create->SetSource(const_cast<LPOLESTR>(source.c_str()));
    com::ComPtr<IErrorInfo> info;
    if (SUCCEEDED(create.queryInterface(info))) SetErrorInfo(0, info.get());
  }
  return hr;
}

// The buffer takes 38 visible characters and the NUL; the view leaves the NUL out so it does not
// end up inside a registry path.
std::string guidText(REFGUID guid) {
  OLECHAR buf[39];
  StringFromGUID2(guid, buf, 39);
  return com::toUtf8(std::u16string_view(buf, 38));
}

// The default value of HKEY_CLASSES_ROOT\path, or false when there is none.
bool readClassesValue(const std::string& path, std::string& value) {
  HKEY key = nullptr;
  if (RegOpenKeyExA(HKEY_CLASSES_ROOT, path.c_str(), 0, KEY_QUERY_VALUE, &key) != ERROR_SUCCESS) {
    return false;
  }
  DWORD type = 0, size = 0;
  // The first query passes no buffer and learns only the type and size, so a value that is not
  // REG_SZ is refused before anything is allocated.
  bool ok = RegQueryValueExA(key, nullptr, nullptr, &type, nullptr, &size) == ERROR_SUCCESS &&
            type == REG_SZ;
  if (ok) {
    value.assign(size, '\0');
    ok = RegQueryValueExA(key, nullptr, nullptr, &type, reinterpret_cast<BYTE*>(value.data()),
                          &size) == ERROR_SUCCESS;
    // The text ends at its first NUL, so a stored terminator is not kept: "a.so" stored in 5 bytes
    // becomes a string of 4.
    value.resize(std::strlen(value.c_str()));
  }
  RegCloseKey(key);
  return ok;
}

// Call with librariesMutex held. On failure nothing is added to the list and out keeps its old
// contents.
HRESULT loadLibrary(const std::string& path, Library& out) {
  for (const Library& lib : libraries()) {
    // Compares the path as registered, before "./" is put in front, so two spellings of one file
    // get an entry each.
    if (lib.path == path) {
      out = lib;
      return S_OK;
    }
  }
  // A bare name would be searched along the library path; the registered
  // path is meant as a file.
  const std::string file = path.find('/') == std::string::npos ? "./" + path : path;
  // RTLD_NOW makes an unresolved function fail here, where it can be reported, instead of at its
  // first call. RTLD_LOCAL keeps one server's exports from satisfying the references of another.
  void* handle = dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!handle) {
    const char* why = dlerror();
    return fail(CO_E_DLLNOTFOUND,
                "Cannot load the class's library " + path + ": " + (why ? why : "unknown error"));
  }
  auto getClassObject =
      reinterpret_cast<DllGetClassObjectFunction>(dlsym(handle, "DllGetClassObject"));
  if (!getClassObject) {
    dlclose(handle);
    return fail(CO_E_ERRORINDLL, "The library " + path + " has no DllGetClassObject");
  }
  // This export is optional. A library without it stores null here and is never closed by
  // CoFreeUnusedLibraries.
  auto canUnloadNow = reinterpret_cast<DllCanUnloadNowFunction>(dlsym(handle, "DllCanUnloadNow"));
  out = Library{path, handle, getClassObject, canUnloadNow};
  libraries().push_back(out);
  return S_OK;
}

int hexDigit(char16_t c) {
  if (c >= u'0' && c <= u'9') return c - u'0';
  if (c >= u'a' && c <= u'f') return c - u'a' + 10;
  if (c >= u'A' && c <= u'F') return c - u'A' + 10;
  return -1;
}

} // namespace

extern "C" {

HRESULT CoInitialize(void* /*pvReserved*/) {
  // S_FALSE is a success too: a nested call also counts and needs its own CoUninitialize.
  return initializeCount++ == 0 ? S_OK : S_FALSE;
}

void CoUninitialize() {
  if (initializeCount > 0) --initializeCount;
}

HRESULT CoCreateInstance(REFCLSID rclsid, IUnknown* pUnkOuter, DWORD dwClsContext, REFIID riid,
                         void** ppv) {
  if (!ppv) return E_INVALIDARG;
  *ppv = nullptr;
  // Whatever error info the caller finds after a failure is this call's own.
  SetErrorInfo(0, nullptr);
  if (initializeCount == 0) {
    return fail(CO_E_NOTINITIALIZED, "CoInitialize has not been called on this thread");
  }
  const std::string clsid = guidText(rclsid);
  std::string path;
  // A context without the in-process bit ends in the same error as a missing key, and the registry
  // is then not read.
  if (!(dwClsContext & CLSCTX_INPROC_SERVER) ||
      !readClassesValue("CLSID\\" + clsid + "\\InprocServer32", path)) {
    return fail(REGDB_E_CLASSNOTREG, "Class " + clsid + " is not registered");
  }
  if (path.empty()) {
    return fail(CO_E_DLLNOTFOUND, "Class " + clsid + " is registered without a library path");
  }
  // Held until the object is made, so another thread's CoFreeUnusedLibraries cannot close the
  // library in between.
  std::lock_guard lock(librariesMutex());
  // A copy, because a nested CoCreateInstance may grow the list and move its entries.
  Library lib;
  if (HRESULT hr = loadLibrary(path, lib); FAILED(hr)) return hr;
  // Declared after the lock, so it is released first, while the lock still keeps the library's
  // code loaded.
  com::ComPtr<IClassFactory> factory;
  HRESULT hr = lib.getClassObject(rclsid, IID_IClassFactory, factory.putVoid());
  if (FAILED(hr)) {
    char code[16];
    std::snprintf(code, sizeof code, "0x%08X", static_cast<unsigned>(hr));
    return fail(hr, "The library " + path + " does not serve class " + clsid + " (" + code + ")");
  }
  if (!factory) return E_UNEXPECTED;
  return factory->CreateInstance(pUnkOuter, riid, ppv);
}

void CoFreeUnusedLibraries() {
  std::lock_guard lock(librariesMutex());
  auto& list = libraries();
  for (auto it = list.begin(); it != list.end();) {
    // Ask before closing: canUnloadNow points into the library and is dead after dlclose.
    if (it->canUnloadNow && it->canUnloadNow() == S_OK) {
      dlclose(it->handle);
      it = list.erase(it);
    } else {
      ++it;
    }
  }
}

HRESULT CLSIDFromProgID(LPCOLESTR lpszProgID, CLSID* lpclsid) {
  if (!lpszProgID || !lpclsid) return E_INVALIDARG;
  *lpclsid = CLSID_NULL;
  std::string progId = com::toUtf8(lpszProgID);
  std::string text;
  if (!readClassesValue(progId + "\\CLSID", text)) {
    // A version-independent ProgID may name its current version only.
    std::string current;
    // One step only: "Sample.Doc\CurVer" holding "Sample.Doc.2" leads to "Sample.Doc.2\CLSID", and
    // a CurVer there is not followed.
    if (!readClassesValue(progId + "\\CurVer", current) ||
        !readClassesValue(current + "\\CLSID", text)) {
      return CO_E_CLASSSTRING;
    }
  }
  const std::u16string wide = com::toUtf16(text);
  return CLSIDFromString(wide.c_str(), lpclsid);
}

// A malformed string leaves *pclsid at CLSID_NULL, since the result is stored only once the whole
// text has passed.
HRESULT CLSIDFromString(LPCOLESTR lpsz, CLSID* pclsid) {
  if (!lpsz || !pclsid) return E_INVALIDARG;
  *pclsid = CLSID_NULL;
  // {XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}
  constexpr int kGroups[] = {8, 4, 4, 4, 12};
  if (lpsz[0] != u'{') return CO_E_CLASSSTRING;
  uint8_t bytes[16];
  int byte = 0;
  size_t i = 1;
  for (int g = 0; g < 5; ++g) {
    if (g > 0 && lpsz[i++] != u'-') return CO_E_CLASSSTRING;
    for (int k = 0; k < kGroups[g]; k += 2) {
      const int hi = hexDigit(lpsz[i]);
      // The second digit is read only after a valid first one. A NUL is no digit, so a string that
      // ends early stops the parse and is not read past its end.
      const int lo = hi < 0 ? -1 : hexDigit(lpsz[i + 1]);
      if (lo < 0) return CO_E_CLASSSTRING;
      bytes[byte++] = static_cast<uint8_t>(hi * 16 + lo);
      i += 2;
    }
  }
  if (lpsz[i] != u'}' || lpsz[i + 1] != 0) return CO_E_CLASSSTRING;
  GUID g{};
  // The bytes stand in text order, highest first, so "00112233" gives Data1 0x00112233 on any
  // machine. Data4 is a byte array and is copied as it stands.
  g.Data1 = (uint32_t{bytes[0]} << 24) | (uint32_t{bytes[1]} << 16) | (uint32_t{bytes[2]} << 8) |
            bytes[3];
  g.Data2 = static_cast<uint16_t>((bytes[4] << 8) | bytes[5]);
  g.Data3 = static_cast<uint16_t>((bytes[6] << 8) | bytes[7]);
  std::memcpy(g.Data4, bytes + 8, 8);
  *pclsid = g;
  return S_OK;
}

int StringFromGUID2(REFGUID rguid, LPOLESTR lpsz, int cchMax) {
  if (!lpsz || cchMax < 39) return 0;
  char buf[40];
  std::snprintf(buf, sizeof buf, "{%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}",
                static_cast<unsigned>(rguid.Data1), rguid.Data2, rguid.Data3, rguid.Data4[0],
                rguid.Data4[1], rguid.Data4[2], rguid.Data4[3], rguid.Data4[4], rguid.Data4[5],
                rguid.Data4[6], rguid.Data4[7]);
  // Each character is ASCII, so widening it is enough; the 39th is the NUL.
  for (int k = 0; k < 39; ++k)
    lpsz[k] = static_cast<OLECHAR>(buf[k]);
  return 39;
}

} // extern "C"
