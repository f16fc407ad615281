/*
 * Turns a text script into registry changes and offers helpers for type library keys, module paths
 * and HRESULT texts. Parser reads the script into a tree of ScriptRoot and ScriptKey, filling in
 * replacements as it goes; registerKeys() or unregisterKeys() then walks that tree recursively.
 * The two type library functions build a script of their own and send it down the same path.
 * Reading state lives in the Parser, which serves one script, while the walk carries just key
 * handles and return codes.
 */
#include "platform/com/registrar.h"

#include <dlfcn.h>
#include <limits.h>
#include <stdlib.h>

#include <cstdio>
#include <cstdlib>
#include <optional>
#include <vector>

#include "platform/com/activation.h"
#include "platform/com/bstr.h"
#include "platform/registry/registry.h"

namespace com {
namespace {

struct ScriptValue {
  std::string name; // empty for the default value
  DWORD type = REG_SZ;
  // The bytes as the registry stores them, whatever the type: a string with its closing NUL, a
  // number as four bytes.
  std::string data;
};

struct ScriptKey {
  enum class Mode { Normal, NoRemove, ForceRemove };
  Mode mode = Mode::Normal;
  std::string name;
  bool hasDefault = false;
  ScriptValue defaultValue;
  std::vector<ScriptValue> values;
  std::vector<ScriptKey> children;
};

struct ScriptRoot {
  HKEY root;
  std::vector<ScriptKey> keys;
};

struct Token {
  std::string text;
  // Quoted text is data, so is() does not match it: 'val' in quotes names a key instead of acting
  // as syntax.
  bool quoted = false;
  bool is(std::string_view s) const { return !quoted && text == s; }
};

class Parser {
public:
  Parser(std::string_view script, std::span<const Replacement> replacements)
      : s_(script), replacements_(replacements) {}

  bool parse(std::vector<ScriptRoot>& roots) {
    Token t;
    while (next(t)) {
      ScriptRoot root{rootKey(t), {}};
      if (!root.root) return fail("unknown root key '" + t.text + "'");
      if (!expect("{") || !parseKeys(root.keys, nullptr, 0)) return false;
      roots.push_back(std::move(root));
    }
    // next() answers false at the end of the script and also for an unclosed quote; the stored
    // error tells the two apart.
    return error_.empty();
  }
  const std::string& error() const { return error_; }

private:
  static HKEY rootKey(const Token& t) {
    if (t.quoted) return nullptr;
    if (t.text == "HKCR" || t.text == "HKEY_CLASSES_ROOT") return HKEY_CLASSES_ROOT;
    if (t.text == "HKCU" || t.text == "HKEY_CURRENT_USER") return HKEY_CURRENT_USER;
    if (t.text == "HKLM" || t.text == "HKEY_LOCAL_MACHINE") return HKEY_LOCAL_MACHINE;
    return nullptr;
  }

  bool fail(const std::string& why) {
    // The first message wins: callers further up fail again with vaguer texts, which must not hide
    // the cause.
    if (error_.empty()) error_ = "line " + std::to_string(line_) + ": " + why;
    return false;
  }

  // Reads one token: a quoted string ('' stands for a quote), a brace, "="
  // or a run of other characters.
  bool next(Token& t) {
    // A token held back by peek() goes out before more text is read, and the exchange empties the
    // slot so that it is delivered once.
    if (peeked_) {
      t = *std::exchange(peeked_, std::nullopt);
      return true;
    }
    while (pos_ < s_.size() &&
           std::string_view(" \t\r\n").find(s_[pos_]) != std::string_view::npos) {
      line_ += s_[pos_++] == '\n';
    }
    if (pos_ >= s_.size()) return false;
    t = Token{};
    if (s_[pos_] == '\'') {
      t.quoted = true;
      ++pos_;
      for (;;) {
        if (pos_ >= s_.size()) return fail("a quoted text is not closed");
        const char c = s_[pos_++];
        if (c == '\'') {
          if (pos_ < s_.size() && s_[pos_] == '\'') {
            t.text += '\'';
            ++pos_;
            continue;
          }
          break;
        }
        line_ += c == '\n';
        t.text += c;
      }
    } else if (s_[pos_] == '=' || ((s_[pos_] == '{' || s_[pos_] == '}') &&
                                   (pos_ + 1 == s_.size() || isspace(s_[pos_ + 1])))) {
      // A brace counts as syntax just when white space or the end of the script follows, so an
      // unquoted {0A-0B} is read as one word.
      t.text = s_[pos_++];
    } else {
      // A word ends at white space or '=' but not at a brace, so a block's closing brace must be
      // set apart from a word before it.
      while (pos_ < s_.size() && !isspace(static_cast<unsigned char>(s_[pos_])) &&
             s_[pos_] != '=') {
        t.text += s_[pos_++];
      }
    }
    return true;
  }
  static bool isspace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

  bool peek(Token& t) {
    if (!peeked_) {
      Token n;
      if (!next(n)) return false;
      peeked_ = n;
    }
    t = *peeked_;
    return true;
  }

  bool expect(std::string_view what) {
    Token t;
    if (!next(t) || !t.is(what)) return fail("'" + std::string(what) + "' expected");
    return true;
  }

  // With MODULE given as /a.so, '%MODULE%,1' becomes '/a.so,1'. Inserted values are not scanned
  // again, so a percent sign inside one stays as it is.
  bool replace(std::string& text) {
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
      if (text[i] != '%') {
        out += text[i];
        continue;
      }
      const size_t end = text.find('%', i + 1);
      if (end == std::string::npos) return fail("a lone '%' in '" + text + "'");
      const std::string_view name(text.data() + i + 1, end - i - 1);
      if (name.empty()) {
        out += '%';
      } else {
        const Replacement* found = nullptr;
        for (const Replacement& r : replacements_) {
          // The search runs on after a match, so of two entries with the same name the later one
          // wins.
          if (r.name == name) found = &r;
        }
        if (!found) return fail("nothing given for %" + std::string(name) + "%");
        out += found->value;
      }
      i = end;
    }
    text = std::move(out);
    return true;
  }

  // "s 'text'", "d '12'" or "b '0A0B'".
  bool parseValue(ScriptValue& v) {
    Token type, data;
    if (!next(type) || type.quoted || !next(data)) return fail("a value type and value expected");
    if (!replace(data.text)) return false;
    if (type.text == "s") {
      v.type = REG_SZ;
      // The closing NUL is part of a REG_SZ value's data, so setValue() counts it in the size it
      // passes.
      v.data = data.text + '\0';
    } else if (type.text == "d") {
      char* end = nullptr;
      // Base 0 takes the radix from the prefix, so 16 and 0x10 are the same number. The wide type
      // lets a value above 32 bits be refused instead of cut.
      const unsigned long long n = std::strtoull(data.text.c_str(), &end, 0);
      if (data.text.empty() || *end || n > 0xFFFFFFFFull) return fail("bad number " + data.text);
      v.type = REG_DWORD;
      // Lowest byte first: 258 is 0x102 and becomes 02 01 00 00.
      for (int k = 0; k < 4; ++k)
        v.data += static_cast<char>((n >> (8 * k)) & 0xFF);
    } else if (type.text == "b") {
      // Two hex digits make one byte: '0A0B' gives the bytes 10 and 11.
      if (data.text.size() % 2) return fail("bad bytes " + data.text);
      v.type = REG_BINARY;
      for (size_t k = 0; k < data.text.size(); k += 2) {
        char* end = nullptr;
        const std::string pair = data.text.substr(k, 2);
        const long b = std::strtol(pair.c_str(), &end, 16);
        if (*end) return fail("bad bytes " + data.text);
        v.data += static_cast<char>(b);
      }
    } else {
      return fail("unknown value type '" + type.text + "'");
    }
    return true;
  }

  // Keys (and, inside a key, its "val" entries) up to the closing brace.
  bool parseKeys(std::vector<ScriptKey>& keys, ScriptKey* owner, int depth) {
    if (depth > 64) return fail("keys nested too deep");
    for (;;) {
      Token t;
      if (!next(t)) return fail("'}' expected");
      if (t.is("}")) return true;
      if (t.is("val")) {
        if (!owner) return fail("'val' outside a key");
        ScriptValue v;
        if (!next(t) || t.is("=") || t.is("{") || t.is("}")) return fail("a value name expected");
        v.name = t.text;
        if (!replace(v.name) || !expect("=") || !parseValue(v)) return false;
        owner->values.push_back(std::move(v));
        continue;
      }
      ScriptKey key;
      if (t.is("NoRemove") || t.is("ForceRemove")) {
        key.mode = t.text == "NoRemove" ? ScriptKey::Mode::NoRemove : ScriptKey::Mode::ForceRemove;
        if (!next(t)) return fail("a key name expected");
      }
      if (t.is("{") || t.is("}") || t.is("=") || t.text.empty()) return fail("a key name expected");
      key.name = t.text;
      // Replacement runs after the token is split off, so spaces or braces in a value cannot
      // change the structure of the script.
      if (!replace(key.name)) return false;
      Token after;
      // The default value and the block are both optional, so the next token is taken just if it
      // belongs to this key.
      if (peek(after) && after.is("=")) {
        next(after);
        key.hasDefault = true;
        if (!parseValue(key.defaultValue)) return false;
      }
      if (peek(after) && after.is("{")) {
        next(after);
        if (!parseKeys(key.children, &key, depth + 1)) return false;
      }
      // Stored after its block is read, because the nested call fills the local key through
      // pointers to it.
      keys.push_back(std::move(key));
    }
  }

  std::string_view s_;
  std::span<const Replacement> replacements_;
  size_t pos_ = 0;
  int line_ = 1;
  std::optional<Token> peeked_;
  std::string error_;
};

LONG setValue(HKEY key, const ScriptValue& v) {
  return RegSetValueExA(key, v.name.empty() ? nullptr : v.name.c_str(), 0, v.type,
                        reinterpret_cast<const BYTE*>(v.data.data()),
                        static_cast<DWORD>(v.data.size()));
}

// Creates parents before children and leaves in place what was written before an error.
LONG registerKeys(HKEY parent, const std::vector<ScriptKey>& keys) {
  for (const ScriptKey& k : keys) {
    if (k.mode == ScriptKey::Mode::ForceRemove) {
      const LONG rc = RegDeleteTreeA(parent, k.name.c_str());
      if (rc != ERROR_SUCCESS && rc != ERROR_FILE_NOT_FOUND) return rc;
    }
    HKEY key = nullptr;
    // This opens a key that exists already, so without ForceRemove its other contents survive a
    // new registration.
    LONG rc = RegCreateKeyExA(parent, k.name.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key,
                              nullptr);
    if (rc != ERROR_SUCCESS) return rc;
    if (k.hasDefault) rc = setValue(key, k.defaultValue);
    for (size_t i = 0; rc == ERROR_SUCCESS && i < k.values.size(); ++i)
      rc = setValue(key, k.values[i]);
    if (rc == ERROR_SUCCESS) rc = registerKeys(key, k.children);
    RegCloseKey(key);
    if (rc != ERROR_SUCCESS) return rc;
  }
  return ERROR_SUCCESS;
}

// Works from the leaves up, since RegDeleteKeyA refuses a key that still has subkeys.
LONG unregisterKeys(HKEY parent, const std::vector<ScriptKey>& keys) {
  LONG first = ERROR_SUCCESS;
  auto note = [&](LONG rc) {
    // Something already gone is no failure, so a script can be unregistered after a partial
    // registration.
    if (rc != ERROR_SUCCESS && rc != ERROR_FILE_NOT_FOUND && first == ERROR_SUCCESS) first = rc;
  };
  for (const ScriptKey& k : keys) {
    if (k.mode == ScriptKey::Mode::ForceRemove) {
      note(RegDeleteTreeA(parent, k.name.c_str()));
      continue;
    }
    HKEY key = nullptr;
    const LONG opened = RegOpenKeyExA(parent, k.name.c_str(), 0, KEY_ALL_ACCESS, &key);
    if (opened != ERROR_SUCCESS) {
      note(opened);
      continue;
    }
    note(unregisterKeys(key, k.children));
    for (const ScriptValue& v : k.values)
      note(RegDeleteValueA(key, v.name.c_str()));
    DWORD subKeys = 0;
    // Counted after the children were dealt with, so the number covers what is still there,
    // NoRemove children included.
    const LONG info = RegQueryInfoKeyA(key, nullptr, nullptr, nullptr, &subKeys, nullptr, nullptr,
                                       nullptr, nullptr, nullptr, nullptr, nullptr);
    RegCloseKey(key);
    if (k.mode == ScriptKey::Mode::Normal) {
      // The key goes unless subkeys the script does not name keep it; those
      // may lie in the other scope only, so the store decides.
      const LONG rc = RegDeleteKeyA(parent, k.name.c_str());
      // With one subkey left, subKeys is 1 and the refusal is the expected outcome, so it is not
      // noted. The same refusal with a count of 0 is reported.
      if (rc != ERROR_ACCESS_DENIED || info != ERROR_SUCCESS || subKeys == 0) note(rc);
    }
  }
  return first;
}

std::string guidText(REFGUID guid) {
  // 32 hex digits, 4 dashes and 2 braces make 38 characters; the 39th is the closing NUL, which
  // the view leaves out.
  OLECHAR buf[39];
  StringFromGUID2(guid, buf, 39);
  return toUtf8(std::u16string_view(buf, 38));
}

std::string versionText(WORD major, WORD minor) {
  char buf[16];
  // The numbers are hexadecimal, so version 10.2 gives a.2. Registering and unregistering both
  // come through here and so agree on the key's name.
  std::snprintf(buf, sizeof buf, "%x.%x", major, minor);
  return buf;
}

} // namespace

HRESULT runRegistryScript(std::string_view script, std::span<const Replacement> replacements,
                          bool registering, std::string* error) {
  std::vector<ScriptRoot> roots;
  Parser parser(script, replacements);
  if (!parser.parse(roots)) {
    if (error) *error = parser.error();
    return E_INVALIDARG;
  }
  LONG first = ERROR_SUCCESS;
  for (const ScriptRoot& root : roots) {
    const LONG rc =
        registering ? registerKeys(root.root, root.keys) : unregisterKeys(root.root, root.keys);
    if (rc != ERROR_SUCCESS && first == ERROR_SUCCESS) first = rc;
    if (registering && rc != ERROR_SUCCESS) break;
  }
  if (first != ERROR_SUCCESS && error) *error = "the registry refused a change";
  return HRESULT_FROM_WIN32(first);
}

HRESULT registerTypeLibrary(const TypeLibraryInfo& info) {
  std::string folder(info.path);
  // The path /usr/lib/a.so gives /usr/lib; a path without a slash gives an empty folder.
  folder.resize(folder.find_last_of('/') == std::string::npos ? 0 : folder.find_last_of('/'));
  // Help text and paths go in as replacements, so a quote or percent sign in them needs no
  // escaping. The entries are views, so folder must live until the script has run.
  const Replacement values[] = {{"HELP", info.helpString}, {"PATH", info.path}, {"DIR", folder}};
  const std::string script = "HKCR { NoRemove TypeLib { '" + guidText(info.libid) + "' { '" +
                             versionText(info.majorVersion, info.minorVersion) +
                             "' = s '%HELP%' { '0' { linux = s '%PATH%' } "
                             "FLAGS = s '0' HELPDIR = s '%DIR%' } } } }";
  return runRegistryScript(script, values, true);
}

HRESULT unregisterTypeLibrary(REFGUID libid, WORD majorVersion, WORD minorVersion) {
  // NoRemove protects TypeLib, which other libraries share; ForceRemove takes the version's
  // subkeys without naming them here.
  const std::string script = "HKCR { NoRemove TypeLib { '" + guidText(libid) + "' { ForceRemove '" +
                             versionText(majorVersion, minorVersion) + "' } } }";
  return runRegistryScript(script, {}, false);
}

std::string modulePath(const void* address) {
  Dl_info info{};
  if (!dladdr(address, &info) || !info.dli_fname) return {};
  char resolved[PATH_MAX];
  // The loader's name can be relative or go through symbolic links, which realpath resolves; if
  // that fails, the name is returned as it is.
  if (realpath(info.dli_fname, resolved)) return resolved;
  return info.dli_fname;
}

std::string describeHresult(HRESULT hr) {
  struct Known {
    HRESULT hr;
    const char* text;
  };
  static constexpr Known kKnown[] = {
      {S_OK, "success"},
      {S_FALSE, "success (false)"},
      {E_NOTIMPL, "not implemented"},
      {E_NOINTERFACE, "interface not supported"},
      {E_POINTER, "invalid pointer"},
      {E_ABORT, "operation aborted"},
      {E_FAIL, "unspecified failure"},
      {E_UNEXPECTED, "unexpected failure"},
      {E_ACCESSDENIED, "access denied"},
      {E_OUTOFMEMORY, "out of memory"},
      {E_INVALIDARG, "invalid argument"},
      {CLASS_E_NOAGGREGATION, "the class cannot be aggregated"},
      {CLASS_E_CLASSNOTAVAILABLE, "the library does not serve this class"},
      {REGDB_E_CLASSNOTREG, "class not registered"},
      {CO_E_NOTINITIALIZED, "CoInitialize has not been called"},
      {CO_E_CLASSSTRING, "invalid class string"},
      {CO_E_DLLNOTFOUND, "the class's library could not be loaded"},
      {CO_E_ERRORINDLL, "the class's library is not a server"},
      {HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND), "not found"},
      {HRESULT_FROM_WIN32(ERROR_CANTWRITE), "the registry store could not be written"},
      {HRESULT_FROM_WIN32(ERROR_DISK_FULL), "the disk is full"},
      {HRESULT_FROM_WIN32(ERROR_KEY_DELETED), "the registry key was deleted"},
  };
  const char* text = "failure";
  for (const Known& k : kKnown) {
    if (k.hr == hr) text = k.text;
  }
  // Success codes outside the table would otherwise read as "failure": 2 gives "success
  // (0x00000002)".
  if (SUCCEEDED(hr) && hr != S_OK && hr != S_FALSE) text = "success";
  char buf[96];
  std::snprintf(buf, sizeof buf, "%s (0x%08X)", text, static_cast<unsigned>(hr));
  return buf;
}

} // namespace com
