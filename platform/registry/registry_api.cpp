// The registry's C functions over the two file-backed scopes.
//
// A handle names a key by its root and path, never by a node of the tree:
// trees are replaced whenever another process changes the file, and a key that
// was deleted meanwhile answers ERROR_KEY_DELETED. HKEY_CLASSES_ROOT resolves
// to two places, the user's Software\Classes then the machine's; reads take the
// first that has what is asked, writes and deletions go to the first only (or
// to the key that RegOverridePredefKey put in its place), so a registration
// for the user never changes the machine's classes.

#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_set>
#include <vector>

#include "platform/registry/hive.h"
#include "platform/registry/key_store.h"
#include "platform/registry/registry.h"

namespace registry {
namespace {

enum class Scope { User, System };
// Kept apart from Scope because ClassesRoot is no file of its own: resolve() turns it into places
// in one or both scopes.
enum class Root { ClassesRoot, CurrentUser, LocalMachine };

using Path = std::vector<std::string>;

struct Location {
  Scope scope;
  Path path; // below the scope's root
};

// The path is relative to the root as the caller named it and is resolved again on every use, so a
// handle below HKEY_CLASSES_ROOT follows a later change of the override. access is what was asked
// for at opening and is checked when the handle is used.
struct Handle {
  Root root;
  Path path;
  REGSAM access;
};

// READ_CONTROL is left out because KEY_READ contains it: 0x20019 has no bit in this mask, while
// KEY_WRITE, 0x20006, has two. A plain read open thus works on a store that cannot be written.
constexpr REGSAM kWriteAccess =
    KEY_SET_VALUE | KEY_CREATE_SUB_KEY | KEY_CREATE_LINK | DELETE | WRITE_DAC | WRITE_OWNER;

class Registry {
public:
  // The exported functions take this before they touch handles, stores or the override. It is not
  // recursive, so the helpers below rely on the caller holding it and must not lock it themselves.
  std::mutex mutex;
  // Owns the handles and is also the test of validity: an HKEY is followed as a pointer only after
  // it has been found here.
  std::unordered_set<Handle*> handles;
  std::optional<Handle> classesOverride;

  ~Registry() {
    for (Handle* h : handles)
      delete h;
  }

  // The scope's store; a changed environment (tests point it elsewhere)
  // brings a fresh one.
  Hive& hive(Scope scope) {
    auto& slot = scope == Scope::User ? user_ : system_;
    const std::string path = scope == Scope::User ? userStorePath() : systemStorePath();
    const bool readOnly = storeReadOnly();
    // Replacing the store destroys its tree, so no Key or Value pointer from the old one may be
    // kept across a call to hive().
    if (!slot || slot->path() != path || slot->readOnly() != readOnly) {
      slot = std::make_unique<Hive>(
          scope == Scope::User ? "HKEY_CURRENT_USER" : "HKEY_LOCAL_MACHINE", path, readOnly);
    }
    return *slot;
  }

  // The pointer holds only until this scope is refreshed or modified again, since a reload
  // rebuilds the tree.
  Key* find(const Location& loc) {
    Hive& h = hive(loc.scope);
    h.refresh();
    return findPath(h.root(), loc.path);
  }

private:
  std::unique_ptr<Hive> user_;
  std::unique_ptr<Hive> system_;
};

Registry& reg() {
  static Registry* instance = new Registry; // lives until exit; handles may outlive statics
  return *instance;
}

Path classesPath(const Path& below) {
  Path p{"Software", "Classes"};
  p.insert(p.end(), below.begin(), below.end());
  return p;
}

std::vector<Location> resolve(Root root, const Path& path) {
  switch (root) {
  case Root::CurrentUser:
    return {{Scope::User, path}};
  case Root::LocalMachine:
    return {{Scope::System, path}};
  case Root::ClassesRoot:
    break;
  }
  // An override replaces both places with one. If it names HKEY_LOCAL_MACHINE\Software\Classes,
  // the path ".txt" gives only the system scope's Software\Classes\.txt. The recursion ends after
  // one step because RegOverridePredefKey refuses a key below HKEY_CLASSES_ROOT.
  if (reg().classesOverride) {
    Path p = reg().classesOverride->path;
    p.insert(p.end(), path.begin(), path.end());
    return resolve(reg().classesOverride->root, p);
  }
  // The order carries meaning: reads prefer the earlier place, and writes use locs[0]. The list is
  // never empty, so callers may take its first element unchecked.
  return {{Scope::User, classesPath(path)}, {Scope::System, classesPath(path)}};
}

LONG handleFrom(HKEY key, Handle& out) {
  if (key == HKEY_CLASSES_ROOT) {
    out = {Root::ClassesRoot, {}, KEY_ALL_ACCESS};
  } else if (key == HKEY_CURRENT_USER) {
    out = {Root::CurrentUser, {}, KEY_ALL_ACCESS};
  } else if (key == HKEY_LOCAL_MACHINE) {
    out = {Root::LocalMachine, {}, KEY_ALL_ACCESS};
  } else {
    Handle* h = reinterpret_cast<Handle*>(key);
    // The lookup compares addresses only. A stale or foreign value must be turned away here,
    // before the copy below reads through it.
    if (!reg().handles.count(h)) return ERROR_INVALID_HANDLE;
    out = *h;
  }
  return ERROR_SUCCESS;
}

// "a\b\c" appended to path; null or empty adds nothing; a trailing "\" is
// allowed, empty names elsewhere are not.
bool appendSubKey(const char* subKey, Path& path) {
  if (!subKey) return true;
  std::string_view rest(subKey);
  // Only one "\" is dropped, so "a\b\" gives a and b, and "\" alone adds nothing.
  if (!rest.empty() && rest.back() == '\\') rest.remove_suffix(1);
  while (!rest.empty()) {
    const size_t slash = rest.find('\\');
    const std::string_view name = rest.substr(0, slash);
    // The depth counts the names already in path, so a long handle path leaves less room for the
    // subkey. On failure path may hold some of the new names, and callers must give it up.
    if (!isValidKeyName(name) || path.size() >= kMaxDepth) return false;
    path.emplace_back(name);
    if (slash == std::string_view::npos) break;
    rest.remove_prefix(slash + 1);
    // Reached when the text ended in two separators: "a\\" loses one above, and after a nothing is
    // left where a name should be.
    if (rest.empty()) return false;
  }
  return true;
}

bool anyExists(const std::vector<Location>& locs) {
  for (const Location& loc : locs) {
    if (reg().find(loc)) return true;
  }
  return false;
}

LONG newHandle(Root root, Path path, REGSAM access, PHKEY result) {
  Handle* h = new (std::nothrow) Handle{root, std::move(path), access};
  if (!h) return ERROR_NOT_ENOUGH_MEMORY;
  // Without this entry handleFrom would refuse the handle, and RegCloseKey could not free it.
  reg().handles.insert(h);
  *result = reinterpret_cast<HKEY>(h);
  return ERROR_SUCCESS;
}

// Runs change on the key at loc (made first, with the keys above it, when
// create is set) and writes the scope's file.
template <class Change> LONG modifyAt(const Location& loc, bool create, Change change) {
  // modify() brings the tree up to date under the file lock before it runs this, so the path is
  // walked afresh and pointers found earlier are not used. A key that vanished in between answers
  // ERROR_KEY_DELETED, before anything has been altered, as modify() demands of a failing change.
  return reg().hive(loc.scope).modify([&](Key& root) -> int32_t {
    Key* key = &root;
    for (const std::string& name : loc.path) {
      Key* next = key->child(name);
      if (!next) {
        if (!create) return ERROR_KEY_DELETED;
        next = key->ensureChild(name);
      }
      key = next;
    }
    return change(*key);
  });
}

// Removes the key at loc, with everything below it, from its parent.
LONG eraseKey(const Location& loc) {
  // The path must name at least one key, since a root has no parent to be removed from. Both
  // callers see to that.
  const Location parent{loc.scope, Path(loc.path.begin(), loc.path.end() - 1)};
  return modifyAt(parent, false, [&](Key& k) {
    k.children.erase(foldName(loc.path.back()));
    return ERROR_SUCCESS;
  });
}

std::string valueNameOf(const char* name) {
  return name ? std::string(name) : std::string();
}

LONG copyData(const Value& v, DWORD* type, BYTE* data, DWORD* dataSize) {
  if (type) *type = v.type;
  if (!dataSize) return ERROR_SUCCESS;
  const DWORD need = static_cast<DWORD>(v.data.size());
  // For 4 stored bytes and a *dataSize of 3, nothing is copied, *dataSize becomes 4 and the caller
  // can try again. With data null the size is stored too, but the result is success.
  if (data && *dataSize < need) {
    *dataSize = need;
    return ERROR_MORE_DATA;
  }
  if (data && need) std::memcpy(data, v.data.data(), need);
  *dataSize = need;
  return ERROR_SUCCESS;
}

LONG copyName(const std::string& name, char* out, DWORD* length) {
  // The length counts the terminator on the way in but not on the way out: "Software" needs 9 and
  // reports 8. When the room is too small, *length is left as it was.
  if (*length < name.size() + 1) return ERROR_MORE_DATA;
  std::memcpy(out, name.c_str(), name.size() + 1);
  *length = static_cast<DWORD>(name.size());
  return ERROR_SUCCESS;
}

// The merged view of a key's subkeys and values, in folded-name order.
struct MergedKey {
  bool exists = false;
  std::map<std::string, std::string> subKeys; // folded -> as stored
  std::map<std::string, const Value*> values;
};

// emplace does not replace an entry, so the first place to supply a folded name wins and a name
// found in both counts once. The Value pointers stay usable through the loop because the two
// places lie in different stores, but only while the caller holds the mutex.
MergedKey merged(const std::vector<Location>& locs) {
  MergedKey m;
  for (const Location& loc : locs) {
    const Key* key = reg().find(loc);
    if (!key) continue;
    m.exists = true;
    for (const auto& [folded, child] : key->children)
      m.subKeys.emplace(folded, child->name);
    for (const auto& [folded, value] : key->values)
      m.values.emplace(folded, &value);
  }
  return m;
}

// Where the key a handle names lives, for calls that change its values.
LONG writableKey(HKEY key, std::vector<Location>& locs) {
  Handle h;
  if (LONG rc = handleFrom(key, h); rc != ERROR_SUCCESS) return rc;
  if (!(h.access & KEY_SET_VALUE)) return ERROR_ACCESS_DENIED;
  locs = resolve(h.root, h.path);
  // One existing place is enough. A classes key found only in the machine's file passes, though
  // the callers then work on locs[0], the user's.
  return anyExists(locs) ? ERROR_SUCCESS : ERROR_KEY_DELETED;
}

// The merged view of the key a handle names, for the reading calls that need
// the given access.
LONG readMerged(HKEY key, REGSAM need, MergedKey& m) {
  Handle h;
  if (LONG rc = handleFrom(key, h); rc != ERROR_SUCCESS) return rc;
  if (!(h.access & need)) return ERROR_ACCESS_DENIED;
  m = merged(resolve(h.root, h.path));
  return m.exists ? ERROR_SUCCESS : ERROR_KEY_DELETED;
}

} // namespace
} // namespace registry

using namespace registry;

extern "C" {

LONG RegOpenKeyExA(HKEY key, const char* subKey, DWORD /*options*/, REGSAM access, PHKEY result) {
  if (!result) return ERROR_INVALID_PARAMETER;
  *result = nullptr;
  std::lock_guard lock(reg().mutex);
  Handle h;
  if (LONG rc = handleFrom(key, h); rc != ERROR_SUCCESS) return rc;
  if (!appendSubKey(subKey, h.path)) return ERROR_INVALID_PARAMETER;
  const auto locs = resolve(h.root, h.path);
  // The key may be in either place, but the write test below looks at the first, since that is
  // where changes would go.
  if (!anyExists(locs)) return ERROR_FILE_NOT_FOUND;
  if ((access & kWriteAccess) && !reg().hive(locs[0].scope).writable()) {
    return ERROR_ACCESS_DENIED;
  }
  return newHandle(h.root, std::move(h.path), access, result);
}

LONG RegCreateKeyExA(HKEY key, const char* subKey, DWORD /*reserved*/, char* /*keyClass*/,
                     DWORD options, REGSAM access, const SECURITY_ATTRIBUTES* /*security*/,
                     PHKEY result, DWORD* disposition) {
  if (!result) return ERROR_INVALID_PARAMETER;
  *result = nullptr;
  // The store is a file that outlasts the process, so a volatile key is refused and not silently
  // kept.
  if (options != REG_OPTION_NON_VOLATILE) return ERROR_INVALID_PARAMETER;
  std::lock_guard lock(reg().mutex);
  Handle parent;
  if (LONG rc = handleFrom(key, parent); rc != ERROR_SUCCESS) return rc;
  Path path = parent.path;
  if (!appendSubKey(subKey, path)) return ERROR_INVALID_PARAMETER;
  // modifyAt would make every missing key on the way, so without this check a handle to a deleted
  // key would bring that key back.
  if (!anyExists(resolve(parent.root, parent.path))) return ERROR_KEY_DELETED;
  const auto locs = resolve(parent.root, path);
  const bool writableTarget = reg().hive(locs[0].scope).writable();
  // A classes key that only the machine has counts as existing. It is opened without making a copy
  // for the user; RegSetValueExA makes that when a value is first written.
  if (anyExists(locs)) {
    if ((access & kWriteAccess) && !writableTarget) return ERROR_ACCESS_DENIED;
    if (disposition) *disposition = REG_OPENED_EXISTING_KEY;
  } else {
    if (!(parent.access & KEY_CREATE_SUB_KEY) || !writableTarget) return ERROR_ACCESS_DENIED;
    // The change itself is empty: walking the path with create set makes the key and those missing
    // above it, and modify() writes the file.
    const LONG rc = modifyAt(locs[0], true, [](Key&) { return ERROR_SUCCESS; });
    if (rc != ERROR_SUCCESS) return rc;
    if (disposition) *disposition = REG_CREATED_NEW_KEY;
  }
  return newHandle(parent.root, std::move(path), access, result);
}

LONG RegQueryValueExA(HKEY key, const char* valueName, DWORD* /*reserved*/, DWORD* type, BYTE* data,
                      DWORD* dataSize) {
  if (data && !dataSize) return ERROR_INVALID_PARAMETER;
  std::lock_guard lock(reg().mutex);
  Handle h;
  if (LONG rc = handleFrom(key, h); rc != ERROR_SUCCESS) return rc;
  if (!(h.access & KEY_QUERY_VALUE)) return ERROR_ACCESS_DENIED;
  bool anyKey = false;
  for (const Location& loc : resolve(h.root, h.path)) {
    const Key* k = reg().find(loc);
    if (!k) continue;
    anyKey = true;
    // The search goes value by value: a user key that lacks this value does not hide the
    // machine's. The last line tells a missing value from a key that is gone from both places.
    if (const Value* v = k->value(valueNameOf(valueName)))
      return copyData(*v, type, data, dataSize);
  }
  return anyKey ? ERROR_FILE_NOT_FOUND : ERROR_KEY_DELETED;
}

LONG RegSetValueExA(HKEY key, const char* valueName, DWORD /*reserved*/, DWORD type,
                    const BYTE* data, DWORD dataSize) {
  if (dataSize && !data) return ERROR_INVALID_PARAMETER;
  const std::string name = valueNameOf(valueName);
  if (!isValidValueName(name)) return ERROR_INVALID_PARAMETER;
  std::lock_guard lock(reg().mutex);
  std::vector<Location> locs;
  if (LONG rc = writableKey(key, locs); rc != ERROR_SUCCESS) return rc;
  Value v{name, type, std::string(reinterpret_cast<const char*>(data), dataSize)};
  // create is set because a classes key may exist only in the machine's file; its path is then
  // made in the user's. Moving v is fine, as modify() runs the change at most once.
  return modifyAt(locs[0], true, [&](Key& k) {
    k.values[foldName(name)] = std::move(v);
    return ERROR_SUCCESS;
  });
}

LONG RegDeleteValueA(HKEY key, const char* valueName) {
  const std::string name = valueNameOf(valueName);
  std::lock_guard lock(reg().mutex);
  std::vector<Location> locs;
  if (LONG rc = writableKey(key, locs); rc != ERROR_SUCCESS) return rc;
  const Key* k = reg().find(locs[0]);
  // Only the first place is searched, so a value that just the machine's classes hold is not found
  // here. Returning early also avoids rewriting the file for nothing.
  if (!k || !k->value(name)) return ERROR_FILE_NOT_FOUND;
  return modifyAt(locs[0], false, [&](Key& target) {
    target.values.erase(foldName(name));
    return ERROR_SUCCESS;
  });
}

LONG RegDeleteKeyA(HKEY key, const char* subKey) {
  if (!subKey || !*subKey) return ERROR_INVALID_PARAMETER;
  std::lock_guard lock(reg().mutex);
  Handle h;
  if (LONG rc = handleFrom(key, h); rc != ERROR_SUCCESS) return rc;
  Path path = h.path;
  if (!appendSubKey(subKey, path) || path.empty()) return ERROR_INVALID_PARAMETER;
  const Location loc = resolve(h.root, path)[0];
  const Key* k = reg().find(loc);
  if (!k) return ERROR_FILE_NOT_FOUND;
  // Only subkeys in the first place count. Subkeys that the machine has under the same classes key
  // do not stop the user's key from being deleted.
  if (!k->children.empty()) return ERROR_ACCESS_DENIED;
  return eraseKey(loc);
}

LONG RegDeleteTreeA(HKEY key, const char* subKey) {
  std::lock_guard lock(reg().mutex);
  Handle h;
  if (LONG rc = handleFrom(key, h); rc != ERROR_SUCCESS) return rc;
  Path path = h.path;
  if (!appendSubKey(subKey, path)) return ERROR_INVALID_PARAMETER;
  const Location loc = resolve(h.root, path)[0];
  if (!reg().find(loc)) return ERROR_FILE_NOT_FOUND;
  // A longer path means that subKey added a name. Null, "" and "\" add none, so those calls empty
  // the key itself and keep it.
  if (path.size() > h.path.size()) return eraseKey(loc);
  return modifyAt(loc, false, [](Key& k) { // no subkey named: empty the key itself
    k.children.clear();
    k.values.clear();
    return ERROR_SUCCESS;
  });
}

LONG RegEnumKeyExA(HKEY key, DWORD index, char* name, DWORD* nameLength, DWORD* /*reserved*/,
                   char* keyClass, DWORD* classLength, FILETIME* lastWriteTime) {
  if (!name || !nameLength) return ERROR_INVALID_PARAMETER;
  std::lock_guard lock(reg().mutex);
  MergedKey m;
  if (LONG rc = readMerged(key, KEY_ENUMERATE_SUB_KEYS, m); rc != ERROR_SUCCESS) return rc;
  // The index counts in the merged, sorted view, which is built again on every call. Deleting
  // while counting up skips keys: with a, b and c, once index 0 is deleted, index 1 is c. Counting
  // down avoids this.
  if (index >= m.subKeys.size()) return ERROR_NO_MORE_ITEMS;
  auto it = m.subKeys.begin();
  std::advance(it, index);
  // The store keeps neither class names nor write times, so callers get an empty class and a zero
  // time.
  if (keyClass && classLength && *classLength) keyClass[0] = '\0';
  if (classLength) *classLength = 0;
  if (lastWriteTime) *lastWriteTime = FILETIME{0, 0};
  return copyName(it->second, name, nameLength);
}

LONG RegEnumValueA(HKEY key, DWORD index, char* valueName, DWORD* valueNameLength,
                   DWORD* /*reserved*/, DWORD* type, BYTE* data, DWORD* dataSize) {
  if (!valueName || !valueNameLength || (data && !dataSize)) return ERROR_INVALID_PARAMETER;
  std::lock_guard lock(reg().mutex);
  MergedKey m;
  if (LONG rc = readMerged(key, KEY_QUERY_VALUE, m); rc != ERROR_SUCCESS) return rc;
  if (index >= m.values.size()) return ERROR_NO_MORE_ITEMS;
  auto it = m.values.begin();
  std::advance(it, index);
  // A name buffer that is too small ends the call before type, data and *dataSize are touched. If
  // only the data does not fit, the name has already been written.
  if (LONG rc = copyName(it->second->name, valueName, valueNameLength); rc != ERROR_SUCCESS) {
    return rc;
  }
  return copyData(*it->second, type, data, dataSize);
}

LONG RegQueryInfoKeyA(HKEY key, char* keyClass, DWORD* classLength, DWORD* /*reserved*/,
                      DWORD* subKeys, DWORD* maxSubKeyLength, DWORD* maxClassLength, DWORD* values,
                      DWORD* maxValueNameLength, DWORD* maxValueLength,
                      DWORD* securityDescriptorSize, FILETIME* lastWriteTime) {
  std::lock_guard lock(reg().mutex);
  MergedKey m;
  if (LONG rc = readMerged(key, KEY_QUERY_VALUE, m); rc != ERROR_SUCCESS) return rc;
  // The lengths are in bytes and leave out the terminator, so a caller has to add one: for a
  // longest key name of 8 the buffer needs 9.
  DWORD longestKey = 0, longestName = 0, longestData = 0;
  for (const auto& [folded, name] : m.subKeys) {
    longestKey = std::max(longestKey, static_cast<DWORD>(name.size()));
  }
  for (const auto& [folded, v] : m.values) {
    longestName = std::max(longestName, static_cast<DWORD>(v->name.size()));
    longestData = std::max(longestData, static_cast<DWORD>(v->data.size()));
  }
  if (keyClass && classLength && *classLength) keyClass[0] = '\0';
  if (classLength) *classLength = 0;
  if (subKeys) *subKeys = static_cast<DWORD>(m.subKeys.size());
  if (maxSubKeyLength) *maxSubKeyLength = longestKey;
  if (maxClassLength) *maxClassLength = 0;
  if (values) *values = static_cast<DWORD>(m.values.size());
  if (maxValueNameLength) *maxValueNameLength = longestName;
  if (maxValueLength) *maxValueLength = longestData;
  if (securityDescriptorSize) *securityDescriptorSize = 0;
  if (lastWriteTime) *lastWriteTime = FILETIME{0, 0};
  return ERROR_SUCCESS;
}

LONG RegCloseKey(HKEY key) {
  // The predefined roots are constants that were never allocated or registered, so closing them
  // does nothing and succeeds.
  if (key == HKEY_CLASSES_ROOT || key == HKEY_CURRENT_USER || key == HKEY_LOCAL_MACHINE) {
    return ERROR_SUCCESS;
  }
  std::lock_guard lock(reg().mutex);
  Handle* h = reinterpret_cast<Handle*>(key);
  // Taking the handle out of the set comes first and decides whether it may be deleted: a second
  // close finds no entry and returns before the delete.
  if (!reg().handles.erase(h)) return ERROR_INVALID_HANDLE;
  delete h;
  return ERROR_SUCCESS;
}

LONG RegOverridePredefKey(HKEY key, HKEY newKey) {
  if (key != HKEY_CLASSES_ROOT) return ERROR_INVALID_HANDLE;
  std::lock_guard lock(reg().mutex);
  if (!newKey) {
    reg().classesOverride.reset();
    return ERROR_SUCCESS;
  }
  Handle h;
  if (LONG rc = handleFrom(newKey, h); rc != ERROR_SUCCESS) return rc;
  if (h.root == Root::ClassesRoot) return ERROR_INVALID_PARAMETER;
  // Root and path are copied, so the override goes on working after the caller closes newKey.
  reg().classesOverride = h;
  return ERROR_SUCCESS;
}

} // extern "C"
