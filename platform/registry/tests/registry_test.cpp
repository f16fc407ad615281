/*
 * Drives the registry through its public Reg* calls and checks the outcome both through those
 * calls and in the store files on disk. Each test works on the fixture's TempStore, and several
 * write or replace a store file themselves to play another process, a damaged file or an odd file
 * type. The helpers open, read and list keys afresh on each call, so a check sees the state at
 * that moment. ASSERT guards steps that later lines depend on, while EXPECT lets the test run on.
 */
#include "platform/registry/registry.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/registry/tests/temp_store.h"

namespace {

using registry::testing::TempStore;

// Owns an open key for one test.
class Key {
public:
  Key() = default;
  // A failed open leaves the handle null, and then there is nothing to close.
  ~Key() {
    if (h_) RegCloseKey(h_);
  }
  // A copy would close the same handle a second time.
  Key(const Key&) = delete;
  Key& operator=(const Key&) = delete;
  // The API writes straight into the field without closing what it held, so pass a Key that holds
  // no handle.
  HKEY* out() { return &h_; }
  HKEY get() const { return h_; }

private:
  HKEY h_ = nullptr;
};

LONG setString(HKEY key, const char* name, const std::string& text) {
  return RegSetValueExA(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                        static_cast<DWORD>(text.size() + 1));
}

// Reads a value the documented way: size first, then the data.
LONG queryValue(HKEY key, const char* name, std::string* data, DWORD* type = nullptr) {
  DWORD size = 0;
  LONG rc = RegQueryValueExA(key, name, nullptr, type, nullptr, &size);
  if (rc != ERROR_SUCCESS) return rc;
  // size goes in as the room available and comes back as the bytes used, so the buffer must have
  // that length before the second call.
  data->assign(size, '\0');
  rc = RegQueryValueExA(key, name, nullptr, type, reinterpret_cast<BYTE*>(data->data()), &size);
  data->resize(size);
  return rc;
}

// Opens the key by path on each call. The two marker texts tell a missing key from a missing value
// when a comparison fails.
std::string stringValue(HKEY root, const char* path, const char* name) {
  Key k;
  if (RegOpenKeyExA(root, path, 0, KEY_READ, k.out()) != ERROR_SUCCESS) return "<no key>";
  std::string data;
  if (queryValue(k.get(), name, &data) != ERROR_SUCCESS) return "<no value>";
  if (!data.empty() && data.back() == '\0') data.pop_back();
  return data;
}

std::vector<std::string> subKeyNames(HKEY key) {
  std::vector<std::string> names;
  for (DWORD i = 0;; ++i) {
    char name[256];
    // Set again in each round, because the call replaces it with the length of the name just read.
    DWORD length = sizeof name;
    const LONG rc = RegEnumKeyExA(key, i, name, &length, nullptr, nullptr, nullptr, nullptr);
    if (rc == ERROR_NO_MORE_ITEMS) break;
    EXPECT_EQ(rc, ERROR_SUCCESS);
    // ASSERT cannot be used in a function that returns a value, so this break is what stops an
    // endless loop on an unexpected error.
    if (rc != ERROR_SUCCESS) break;
    names.emplace_back(name, length);
  }
  return names;
}

LONG createKey(HKEY root, const char* path, Key& key, DWORD* disposition = nullptr) {
  return RegCreateKeyExA(root, path, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, key.out(),
                         disposition);
}

class Registry : public ::testing::Test {
protected:
  // GoogleTest builds a new fixture for each test, so no test shares this object with another.
  TempStore store_;
};

TEST_F(Registry, NewStoreHoldsTheStandardKeys) {
  for (HKEY root : {HKEY_CLASSES_ROOT, HKEY_LOCAL_MACHINE, HKEY_CURRENT_USER}) {
    // The classes root already stands at the classes level, so its path is short; the other two
    // roots need the full way down.
    const char* path = root == HKEY_CLASSES_ROOT ? "CLSID" : "Software\\Classes\\TypeLib";
    Key k;
    EXPECT_EQ(RegOpenKeyExA(root, path, 0, KEY_READ, k.out()), ERROR_SUCCESS) << path;
  }
  Key missing;
  EXPECT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, "Software\\Nobody", 0, KEY_READ, missing.out()),
            ERROR_FILE_NOT_FOUND);
  // The Key destructor relies on this: a failed open must not leave a stray handle behind.
  EXPECT_EQ(missing.get(), nullptr);
  EXPECT_FALSE(std::filesystem::exists(store_.userFile())); // reading writes nothing
}

TEST_F(Registry, StoresEachValueTypeAndAnswersSizeFirst) {
  Key k;
  DWORD disposition = 0;
  ASSERT_EQ(createKey(HKEY_CURRENT_USER, "Software\\Maker\\Product", k, &disposition),
            ERROR_SUCCESS);
  EXPECT_EQ(disposition, static_cast<DWORD>(REG_CREATED_NEW_KEY));
  ASSERT_EQ(setString(k.get(), "Path", "/opt/lib.so"), ERROR_SUCCESS);
  ASSERT_EQ(setString(k.get(), nullptr, "default"), ERROR_SUCCESS);
  // Four different bytes, so a swapped order would show when the data is compared below as 04 03
  // 02 01.
  const DWORD number = 0x01020304;
  ASSERT_EQ(
      RegSetValueExA(k.get(), "Number", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&number), 4),
      ERROR_SUCCESS);
  // The leading zero byte would cut the data to nothing if it were handled as a C string.
  const BYTE bytes[] = {0, 1, 0xFF};
  ASSERT_EQ(RegSetValueExA(k.get(), "Bytes", 0, REG_BINARY, bytes, 3), ERROR_SUCCESS);

  DWORD type = 0, size = 0;
  // Written as "Path" and asked for as "path": value names match without regard to case.
  ASSERT_EQ(RegQueryValueExA(k.get(), "path", nullptr, &type, nullptr, &size), ERROR_SUCCESS);
  EXPECT_EQ(type, REG_SZ);
  EXPECT_EQ(size, 12u); // the NUL is stored
  // Four bytes cannot hold the twelve stored. The call must fail and still report the size needed,
  // so that a caller can try again.
  char small[4];
  DWORD smallSize = sizeof small;
  EXPECT_EQ(RegQueryValueExA(k.get(), "Path", nullptr, nullptr, reinterpret_cast<BYTE*>(small),
                             &smallSize),
            ERROR_MORE_DATA);
  EXPECT_EQ(smallSize, 12u);

  Key again;
  ASSERT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, "SOFTWARE\\maker\\PRODUCT", 0, KEY_READ, again.out()),
            ERROR_SUCCESS);
  std::string data;
  ASSERT_EQ(queryValue(again.get(), "PATH", &data, &type), ERROR_SUCCESS);
  // The explicit length keeps the final NUL in the expected string; without it the constructor
  // would stop there.
  EXPECT_EQ(data, std::string("/opt/lib.so\0", 12));
  // The default value was set with a null name and is read with an empty one; both must mean the
  // same value.
  ASSERT_EQ(queryValue(again.get(), "", &data), ERROR_SUCCESS);
  EXPECT_EQ(data, std::string("default\0", 8));
  ASSERT_EQ(queryValue(again.get(), "Number", &data, &type), ERROR_SUCCESS);
  EXPECT_EQ(type, REG_DWORD);
  EXPECT_EQ(data, std::string("\x04\x03\x02\x01", 4));
  ASSERT_EQ(queryValue(again.get(), "Bytes", &data, &type), ERROR_SUCCESS);
  EXPECT_EQ(type, REG_BINARY);
  EXPECT_EQ(data, std::string("\x00\x01\xFF", 3));
  EXPECT_EQ(queryValue(again.get(), "Missing", &data), ERROR_FILE_NOT_FOUND);

  Key maker;
  ASSERT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, "software\\MAKER", 0, KEY_READ, maker.out()),
            ERROR_SUCCESS);
  EXPECT_EQ(subKeyNames(maker.get()), std::vector<std::string>{"Product"}); // case kept

  DWORD subKeys = 0, values = 0, longestName = 0, longestData = 0;
  ASSERT_EQ(RegQueryInfoKeyA(again.get(), nullptr, nullptr, nullptr, &subKeys, nullptr, nullptr,
                             &values, &longestName, &longestData, nullptr, nullptr),
            ERROR_SUCCESS);
  EXPECT_EQ(subKeys, 0u);
  EXPECT_EQ(values, 4u);
  // "Number" is the longest name at 6 characters, with no NUL counted. The longest data, 12 bytes,
  // is the path and does include its NUL.
  EXPECT_EQ(longestName, 6u);
  EXPECT_EQ(longestData, 12u);
}

TEST_F(Registry, EnumeratesValuesInNameOrder) {
  Key k;
  ASSERT_EQ(createKey(HKEY_CURRENT_USER, "Software\\Enum", k), ERROR_SUCCESS);
  // Set in the order b, A, c, so the sorted result below cannot come from the order of creation.
  for (const char* name : {"b", "A", "c"})
    ASSERT_EQ(setString(k.get(), name, name), ERROR_SUCCESS);
  std::vector<std::string> names;
  for (DWORD i = 0;; ++i) {
    char name[16];
    DWORD length = sizeof name;
    DWORD type = 0;
    const LONG rc = RegEnumValueA(k.get(), i, name, &length, nullptr, &type, nullptr, nullptr);
    if (rc == ERROR_NO_MORE_ITEMS) break;
    ASSERT_EQ(rc, ERROR_SUCCESS);
    EXPECT_EQ(type, REG_SZ);
    names.emplace_back(name, length);
  }
  EXPECT_EQ(names, (std::vector<std::string>{"A", "b", "c"}));
  // "A" needs two bytes with its NUL, so room for one must be refused.
  char tiny[1];
  DWORD tinyLength = 1;
  EXPECT_EQ(RegEnumValueA(k.get(), 0, tiny, &tinyLength, nullptr, nullptr, nullptr, nullptr),
            ERROR_MORE_DATA);
}

TEST_F(Registry, DeletesValuesKeysAndTrees) {
  Key leaf;
  ASSERT_EQ(createKey(HKEY_CURRENT_USER, "Software\\Tree\\Branch\\Leaf", leaf), ERROR_SUCCESS);
  ASSERT_EQ(setString(leaf.get(), "v", "x"), ERROR_SUCCESS);
  // The deletion uses the other case; the repeat on the next line shows that the value has really
  // gone.
  ASSERT_EQ(RegDeleteValueA(leaf.get(), "V"), ERROR_SUCCESS);
  EXPECT_EQ(RegDeleteValueA(leaf.get(), "v"), ERROR_FILE_NOT_FOUND);

  // RegDeleteKeyA refuses a key that still has children, so Leaf has to go before Branch could.
  EXPECT_EQ(RegDeleteKeyA(HKEY_CURRENT_USER, "Software\\Tree\\Branch"), ERROR_ACCESS_DENIED);
  ASSERT_EQ(RegDeleteKeyA(HKEY_CURRENT_USER, "Software\\Tree\\Branch\\Leaf"), ERROR_SUCCESS);
  std::string data;
  // The handle to Leaf is still open, but its key is gone. The write must say so and not bring the
  // key back.
  EXPECT_EQ(RegSetValueExA(leaf.get(), "v", 0, REG_SZ, nullptr, 0), ERROR_KEY_DELETED);
  EXPECT_EQ(RegDeleteKeyA(HKEY_CURRENT_USER, "Software\\Tree\\Branch\\Leaf"), ERROR_FILE_NOT_FOUND);

  Key other;
  // Adds a branch two levels deep, with its handle held open, so the tree deletion has nested keys
  // to remove.
  ASSERT_EQ(createKey(HKEY_CURRENT_USER, "Software\\Tree\\Branch\\Other\\Deep", other),
            ERROR_SUCCESS);
  ASSERT_EQ(RegDeleteTreeA(HKEY_CURRENT_USER, "Software\\Tree"), ERROR_SUCCESS);
  Key gone;
  EXPECT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, "Software\\Tree", 0, KEY_READ, gone.out()),
            ERROR_FILE_NOT_FOUND);

  Key keep;
  ASSERT_EQ(createKey(HKEY_CURRENT_USER, "Software\\Keep\\Child", keep), ERROR_SUCCESS);
  Key parent;
  ASSERT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, "Software\\Keep", 0, KEY_ALL_ACCESS, parent.out()),
            ERROR_SUCCESS);
  ASSERT_EQ(setString(parent.get(), "v", "x"), ERROR_SUCCESS);
  ASSERT_EQ(RegDeleteTreeA(parent.get(), nullptr), ERROR_SUCCESS); // empties, keeps the key
  EXPECT_TRUE(subKeyNames(parent.get()).empty());
  EXPECT_EQ(queryValue(parent.get(), "v", &data), ERROR_FILE_NOT_FOUND);
}

TEST_F(Registry, RefusesWhatTheAccessMaskOrHandleDoesNotAllow) {
  Key made;
  ASSERT_EQ(createKey(HKEY_CURRENT_USER, "Software\\Masked", made), ERROR_SUCCESS);
  Key readOnly;
  ASSERT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, "Software\\Masked", 0, KEY_READ, readOnly.out()),
            ERROR_SUCCESS);
  // The right to write is judged by the handle used, not by the key: made is open on the same key
  // with full access.
  EXPECT_EQ(setString(readOnly.get(), "v", "x"), ERROR_ACCESS_DENIED);
  Key child;
  EXPECT_EQ(createKey(readOnly.get(), "Child", child), ERROR_ACCESS_DENIED);

  // A valid address that was never given out as a handle. It must be turned down by both a write
  // and a close.
  HKEY bogus = reinterpret_cast<HKEY>(&made);
  EXPECT_EQ(setString(bogus, "v", "x"), ERROR_INVALID_HANDLE);
  EXPECT_EQ(RegCloseKey(bogus), ERROR_INVALID_HANDLE);
  Key bad;
  // Once the C++ escapes are read, this path holds two backslashes in a row, so the name between
  // them is empty.
  EXPECT_EQ(createKey(HKEY_CURRENT_USER, "Software\\\\Twice", bad), ERROR_INVALID_PARAMETER);
  EXPECT_EQ(createKey(HKEY_CURRENT_USER, "Software\\Ctl\x01", bad), ERROR_INVALID_PARAMETER);
  // 256 characters is one more than Windows allows in a key name.
  EXPECT_EQ(createKey(HKEY_CURRENT_USER, std::string(256, 'k').c_str(), bad),
            ERROR_INVALID_PARAMETER);
}

TEST_F(Registry, ClassesRootReadsTheUserFirstAndWritesTheUsersClasses) {
  {
    // The inner block closes these handles before the merged view is read.
    Key machine, user;
    ASSERT_EQ(createKey(HKEY_LOCAL_MACHINE, "Software\\Classes\\Shared", machine), ERROR_SUCCESS);
    ASSERT_EQ(setString(machine.get(), nullptr, "machine"), ERROR_SUCCESS);
    ASSERT_EQ(setString(machine.get(), "OnlyMachine", "m"), ERROR_SUCCESS);
    Key machineChild;
    ASSERT_EQ(createKey(machine.get(), "FromMachine", machineChild), ERROR_SUCCESS);
    // Creating FromUser also creates the user's own Shared key, which gets its default value a few
    // lines down.
    ASSERT_EQ(createKey(HKEY_CURRENT_USER, "Software\\Classes\\Shared\\FromUser", user),
              ERROR_SUCCESS);
    Key userShared;
    ASSERT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, "Software\\Classes\\Shared", 0, KEY_ALL_ACCESS,
                            userShared.out()),
              ERROR_SUCCESS);
    ASSERT_EQ(setString(userShared.get(), nullptr, "user"), ERROR_SUCCESS);
  }
  EXPECT_EQ(stringValue(HKEY_CLASSES_ROOT, "shared", ""), "user");
  // The merge works value by value: the user's Shared exists but lacks this name, so the machine's
  // value shows through.
  EXPECT_EQ(stringValue(HKEY_CLASSES_ROOT, "Shared", "OnlyMachine"), "m");
  Key merged;
  ASSERT_EQ(RegOpenKeyExA(HKEY_CLASSES_ROOT, "Shared", 0, KEY_ALL_ACCESS, merged.out()),
            ERROR_SUCCESS);
  // The children of both sides appear in one list.
  EXPECT_EQ(subKeyNames(merged.get()), (std::vector<std::string>{"FromMachine", "FromUser"}));

  Key created;
  ASSERT_EQ(createKey(HKEY_CLASSES_ROOT, "CLSID\\{New}", created), ERROR_SUCCESS);
  ASSERT_EQ(setString(created.get(), nullptr, "x"), ERROR_SUCCESS);
  // The closing bracket in the search text ties the match to a section that ends in this key. The
  // line after checks that the machine's file did not get it.
  EXPECT_NE(TempStore::read(store_.userFile()).find("Classes\\CLSID\\{New}]"), std::string::npos);
  EXPECT_EQ(TempStore::read(store_.systemFile()).find("{New}"), std::string::npos);

  // An installer points the classes root at the machine's classes.
  Key machineClasses;
  ASSERT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, "Software\\Classes", 0, KEY_ALL_ACCESS,
                          machineClasses.out()),
            ERROR_SUCCESS);
  ASSERT_EQ(RegOverridePredefKey(HKEY_CLASSES_ROOT, machineClasses.get()), ERROR_SUCCESS);
  Key system;
  ASSERT_EQ(createKey(HKEY_CLASSES_ROOT, "CLSID\\{System}", system), ERROR_SUCCESS);
  // While the override stands, the user's classes are out of the picture, so the machine's default
  // is no longer hidden.
  EXPECT_EQ(stringValue(HKEY_CLASSES_ROOT, "Shared", ""), "machine");
  // A null key lifts the override and brings the merged view back, as the user's default below
  // confirms.
  ASSERT_EQ(RegOverridePredefKey(HKEY_CLASSES_ROOT, nullptr), ERROR_SUCCESS);
  EXPECT_NE(TempStore::read(store_.systemFile()).find("Classes\\CLSID\\{System}]"),
            std::string::npos);
  EXPECT_EQ(stringValue(HKEY_CLASSES_ROOT, "Shared", ""), "user");

  // Deleting through the classes root, like writing, touches the user's classes only.
  ASSERT_EQ(RegDeleteValueA(merged.get(), "OnlyMachine"), ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(stringValue(HKEY_CLASSES_ROOT, "Shared", "OnlyMachine"), "m");
  ASSERT_EQ(RegDeleteTreeA(HKEY_CLASSES_ROOT, "Shared"), ERROR_SUCCESS);
  // Only the user's copy went, which uncovers the machine's default.
  EXPECT_EQ(stringValue(HKEY_CLASSES_ROOT, "Shared", ""), "machine");
  // The handle opened before the deletion still works and now lists the machine's child alone.
  EXPECT_EQ(subKeyNames(merged.get()), std::vector<std::string>{"FromMachine"});
  // The key can still be read here, yet it cannot be deleted, because no user copy is left to
  // remove.
  EXPECT_EQ(RegDeleteTreeA(HKEY_CLASSES_ROOT, "Shared"), ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(RegDeleteKeyA(HKEY_CLASSES_ROOT, "Shared\\FromMachine"), ERROR_FILE_NOT_FOUND);
  // With the override in place the same deletion reaches the machine's classes.
  ASSERT_EQ(RegOverridePredefKey(HKEY_CLASSES_ROOT, machineClasses.get()), ERROR_SUCCESS);
  ASSERT_EQ(RegDeleteTreeA(HKEY_CLASSES_ROOT, "Shared"), ERROR_SUCCESS);
  // Lifted before the last open, so that the open looks through both sides and shows that neither
  // holds the key.
  ASSERT_EQ(RegOverridePredefKey(HKEY_CLASSES_ROOT, nullptr), ERROR_SUCCESS);
  Key gone;
  EXPECT_EQ(RegOpenKeyExA(HKEY_CLASSES_ROOT, "Shared", 0, KEY_READ, gone.out()),
            ERROR_FILE_NOT_FOUND);
}

TEST_F(Registry, SeesWhatAnotherWriterPutInTheFile) {
  Key k;
  ASSERT_EQ(createKey(HKEY_CURRENT_USER, "Software\\Shared", k), ERROR_SUCCESS);
  ASSERT_EQ(setString(k.get(), "v", "mine"), ERROR_SUCCESS);
  // Another process replaces the file the same way the store does.
  std::string text = TempStore::read(store_.userFile());
  const size_t at = text.find("\"mine\"");
  ASSERT_NE(at, std::string::npos);
  // Six characters are the word and its two quotes. The number of values stays the same, so the
  // counts in the closing line still hold.
  text.replace(at, 6, "\"theirs\"");
  const std::string temp = store_.userFile() + ".other";
  // The unnamed stream closes at the end of this statement, so the whole text is written before
  // the rename.
  std::ofstream(temp, std::ios::binary) << text;
  std::filesystem::rename(temp, store_.userFile());
  // k has been open since before the swap, yet a new lookup must not answer from what this process
  // had read earlier.
  EXPECT_EQ(stringValue(HKEY_CURRENT_USER, "Software\\Shared", "v"), "theirs");
}

TEST_F(Registry, ReadOnlySwitchRefusesWritesAndAllowsReads) {
  {
    Key k;
    ASSERT_EQ(createKey(HKEY_LOCAL_MACHINE, "Software\\Maker", k), ERROR_SUCCESS);
    ASSERT_EQ(setString(k.get(), "v", "kept"), ERROR_SUCCESS);
  }
  // Kept to show later that the refused calls left the file the same byte for byte.
  const std::string before = TempStore::read(store_.systemFile());
  TempStore::setReadOnly(true);
  EXPECT_EQ(stringValue(HKEY_LOCAL_MACHINE, "Software\\Maker", "v"), "kept");
  Key full;
  // Asking for write access is enough to be refused at the open itself, while the KEY_READ open
  // above succeeds.
  EXPECT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, "Software\\Maker", 0, KEY_ALL_ACCESS, full.out()),
            ERROR_ACCESS_DENIED);
  Key created;
  EXPECT_EQ(createKey(HKEY_LOCAL_MACHINE, "Software\\Other", created), ERROR_ACCESS_DENIED);
  EXPECT_EQ(createKey(HKEY_CURRENT_USER, "Software\\Other", created), ERROR_ACCESS_DENIED);
  EXPECT_EQ(RegDeleteTreeA(HKEY_LOCAL_MACHINE, "Software\\Maker"), ERROR_ACCESS_DENIED);
  EXPECT_EQ(TempStore::read(store_.systemFile()), before);
  // Only EXPECT checks stand since the switch was turned on, so a failed one does not skip turning
  // it off.
  TempStore::setReadOnly(false);
  EXPECT_EQ(createKey(HKEY_LOCAL_MACHINE, "Software\\Other", created), ERROR_SUCCESS);
}

TEST_F(Registry, TruncatedStoreFileIsReportedAndKeptAsDamaged) {
  {
    Key k;
    ASSERT_EQ(createKey(HKEY_CURRENT_USER, "Software\\Before", k), ERROR_SUCCESS);
    ASSERT_EQ(setString(k.get(), "v", "x"), ERROR_SUCCESS);
  }
  std::string text = TempStore::read(store_.userFile());
  // Cuts into the closing line and takes its newline with it, which parseStoreFile answers as a
  // file cut short.
  text.resize(text.size() - 10);
  std::ofstream(store_.userFile() + ".cut", std::ios::binary) << text;
  std::filesystem::rename(store_.userFile() + ".cut", store_.userFile());

  ::testing::internal::CaptureStderr();
  // The "Before" section is still whole in the text, but a damaged file is refused entirely and
  // not read in part.
  EXPECT_EQ(stringValue(HKEY_CURRENT_USER, "Software\\Before", "v"), "<no key>");
  const std::string report = ::testing::internal::GetCapturedStderr();
  EXPECT_NE(report.find("damaged"), std::string::npos) << report;
  // The damaged text is kept under a new name, and the next check shows that the original name is
  // free again.
  EXPECT_EQ(TempStore::read(store_.userFile() + ".damaged"), text);
  EXPECT_FALSE(std::filesystem::exists(store_.userFile()));
  Key fresh;
  // After the damaged file is moved aside, the same scope can be written again.
  EXPECT_EQ(createKey(HKEY_CURRENT_USER, "Software\\After", fresh), ERROR_SUCCESS);
  EXPECT_EQ(TempStore::read(store_.userFile() + ".damaged"), text); // never overwritten
}

TEST_F(Registry, ASecondDamagedFileDoesNotOverwriteTheFirstCopy) {
  // Both texts lack the closing line, so each counts as damaged. They differ in one key name so
  // the copies can be told apart.
  const std::string first = "#tessary-registry 1\n[HKEY_CURRENT_USER\\First]\n";
  const std::string second = "#tessary-registry 1\n[HKEY_CURRENT_USER\\Second]\n";
  // Made by hand because no write through the API has come before.
  std::filesystem::create_directories(store_.dir() + "/user");
  for (const std::string& text : {first, second}) {
    std::ofstream(store_.userFile() + ".new", std::ios::binary) << text;
    std::filesystem::rename(store_.userFile() + ".new", store_.userFile());
    ::testing::internal::CaptureStderr();
    // The lookup is what makes the store load the file and set it aside, so it runs once for each
    // text.
    EXPECT_EQ(stringValue(HKEY_CURRENT_USER, "Software\\First", nullptr), "<no key>");
    const std::string report = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(report.find("damaged"), std::string::npos) << report;
  }
  EXPECT_EQ(TempStore::read(store_.userFile() + ".damaged"), first);
  // The second copy gets a numbered name and the first keeps its own.
  EXPECT_EQ(TempStore::read(store_.userFile() + ".damaged.2"), second);
  EXPECT_FALSE(std::filesystem::exists(store_.userFile()));
}

// A FIFO in the file's place: reading must not wait for a writer, and what
// cannot be read must not be replaced by a store that lost its keys.
TEST_F(Registry, StoreFileThatCannotBeReadIsReportedAndNeverWrittenOver) {
  std::filesystem::create_directories(store_.dir() + "/user");
  // An ordinary open for reading on a FIFO blocks until a writer comes, so a careless read would
  // hang this test.
  ASSERT_EQ(::mkfifo(store_.userFile().c_str(), 0600), 0);
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(stringValue(HKEY_CURRENT_USER, "Software\\Maker", nullptr), "<no key>");
  Key k;
  // The write must fail: saving would put a nearly empty store where the unread one stands.
  EXPECT_EQ(createKey(HKEY_CURRENT_USER, "Software\\Maker", k), ERROR_CANTWRITE);
  const std::string report = ::testing::internal::GetCapturedStderr();
  EXPECT_NE(report.find("cannot read"), std::string::npos) << report;
  // The FIFO is neither replaced nor moved aside, unlike a file that was read and found damaged.
  EXPECT_TRUE(std::filesystem::is_fifo(store_.userFile()));
  Key machine;
  // The trouble stays with the user's file; the machine's store still takes writes.
  EXPECT_EQ(createKey(HKEY_LOCAL_MACHINE, "Software\\Maker", machine), ERROR_SUCCESS);
}

TEST_F(Registry, WriteKeepsTheFilesModeAndFollowsASymbolicLink) {
  // The target lies in another directory than the link, so a write beside the link would not reach
  // it.
  const std::string real = store_.dir() + "/elsewhere/real.txt";
  std::filesystem::create_directories(store_.dir() + "/elsewhere");
  std::filesystem::create_directories(store_.dir() + "/user");
  // The smallest complete file: the root itself counts as a key, hence keys=1.
  std::ofstream(real) << "#tessary-registry 1\n[HKEY_CURRENT_USER]\n#end keys=1 values=0\n";
  ::chmod(real.c_str(), 0600);
  std::filesystem::create_symlink(real, store_.userFile());
  Key k;
  ASSERT_EQ(createKey(HKEY_CURRENT_USER, "Software\\Linked", k), ERROR_SUCCESS);
  // A plain rename onto the link's path would have put a regular file in its place.
  EXPECT_TRUE(std::filesystem::is_symlink(store_.userFile()));
  EXPECT_NE(TempStore::read(real).find("Software\\Linked]"), std::string::npos);
  struct stat st;
  ASSERT_EQ(::stat(real.c_str(), &st), 0);
  // The mask leaves only the permission bits, so the file type in st_mode does not disturb the
  // comparison.
  EXPECT_EQ(st.st_mode & 0777, 0600u);
}

// Each child process creates its own keys as fast as it can, both at once.
TEST_F(Registry, TwoProcessesWritingAtOnceLoseNothing) {
  constexpr int kKeysEach = 1000;
  pid_t children[2];
  for (int p = 0; p < 2; ++p) {
    children[p] = fork();
    ASSERT_GE(children[p], 0);
    if (children[p] == 0) {
      // A failed check inside the child would not reach the parent's results, so failures are
      // counted and passed on by the exit status.
      int failures = 0;
      for (int i = 0; i < kKeysEach; ++i) {
        // The process number in the name keeps the two sets apart, from P0_0 to P1_999, so a
        // missing key can only be a lost write.
        const std::string path = "Software\\Load\\P" + std::to_string(p) + "_" + std::to_string(i);
        HKEY k = nullptr;
        failures += RegCreateKeyExA(HKEY_CURRENT_USER, path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS,
                                    nullptr, &k, nullptr) != ERROR_SUCCESS;
        failures += setString(k, "n", std::to_string(i)) != ERROR_SUCCESS;
        RegCloseKey(k);
      }
      // Leaves without destructors or exit handlers, so the child does not tear down the parent's
      // fixture or run on into later tests.
      _exit(failures == 0 ? 0 : 1);
    }
  }
  for (pid_t child : children) {
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    // WIFEXITED comes first because a child killed by a signal has no exit code to read.
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
  Key load;
  ASSERT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, "Software\\Load", 0, KEY_READ, load.out()),
            ERROR_SUCCESS);
  DWORD subKeys = 0;
  ASSERT_EQ(RegQueryInfoKeyA(load.get(), nullptr, nullptr, nullptr, &subKeys, nullptr, nullptr,
                             nullptr, nullptr, nullptr, nullptr, nullptr),
            ERROR_SUCCESS);
  // Twice 1000 keys. If one process saved over a tree the other had just changed, the count would
  // fall below 2000.
  EXPECT_EQ(subKeys, 2u * kKeysEach);
  EXPECT_EQ(stringValue(HKEY_CURRENT_USER, "Software\\Load\\P1_999", "n"), "999");
  EXPECT_EQ(stringValue(HKEY_CURRENT_USER, "Software\\Load\\P0_0", "n"), "0");
}

} // namespace
