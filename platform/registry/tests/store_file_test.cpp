/*
 * Checks the registry text format in both directions: a fixed tree is written and compared with
 * exact text, read back and compared node by node, and broken texts are fed to the parser.
 * formatStoreFile and parseStoreFile are the functions under test, and sampleTree supplies the
 * data for writing, round trip and truncation. A failed parse must also leave the caller's root
 * without contents, so the rejection tests start from a new Key for each text.
 */
#include "platform/registry/store_file.h"

#include <gtest/gtest.h>

#include <string>

namespace registry {
namespace {

// The data bytes are stored exactly as passed, so a caller who wants a terminated string has to
// include the zero byte.
Value makeValue(std::string name, uint32_t type, std::string data) {
  return Value{std::move(name), type, std::move(data)};
}

// Each value here forces a different written form: escapes in a quoted string, a plain string, a
// dword, raw bytes, a string without its terminator and a list. Changing the tree means changing
// the expected text and its end counts of 7 keys (the root included) and 6 values.
Key sampleTree() {
  Key root;
  Key* clsid = root.ensureChild("Software")->ensureChild("Classes")->ensureChild("CLSID");
  Key* cls = clsid->ensureChild("{6F1D2A3B-0000-4C5D-8E9F-0123456789AB}");
  // The zero byte is appended separately because building a std::string from a bare literal stops
  // at the first zero.
  cls->values[""] = makeValue("", 1, std::string("Sample \"Class\"\\1\n\x01") + '\0');
  Key* inproc = cls->ensureChild("InprocServer32");
  // Maps are indexed by the lower-case name while the Value keeps its own spelling. The length 10
  // is the nine letters plus the terminator.
  inproc->values["threadingmodel"] = makeValue("ThreadingModel", 1, std::string("Apartment\0", 10));
  // Four bytes with the lowest first, so 0a 00 00 00 is written as dword:0000000a.
  inproc->values["count"] = makeValue("Count", 4, std::string("\x0a\x00\x00\x00", 4));
  inproc->values["blob"] = makeValue("Blob", 3, std::string("\x01\xff", 2));
  // The quoted form implies a final zero byte, as "y" reads back as y plus zero. Without one, this
  // string has to be written as hex(1) or the round trip would add a byte.
  inproc->values["bare"] = makeValue("Bare", 1, "no terminator");
  inproc->values["list"] = makeValue("List", 7, std::string("a\0b\0\0", 5));
  root.ensureChild("Empty");
  return root;
}

TEST(StoreFile, WritesEveryKeyAndValueReadably) {
  const std::string text = formatStoreFile(sampleTree(), "HKEY_CURRENT_USER");
  // Keys and values come out sorted by name, not in order of insertion: Empty is added last but
  // precedes Software.
  EXPECT_EQ(
      text,
      "#tessary-registry 1\n"
      "[HKEY_CURRENT_USER]\n"
      "[HKEY_CURRENT_USER\\Empty]\n"
      "[HKEY_CURRENT_USER\\Software]\n"
      "[HKEY_CURRENT_USER\\Software\\Classes]\n"
      "[HKEY_CURRENT_USER\\Software\\Classes\\CLSID]\n"
      "[HKEY_CURRENT_USER\\Software\\Classes\\CLSID\\{6F1D2A3B-0000-4C5D-8E9F-0123456789AB}]\n"
      "@=\"Sample \\\"Class\\\"\\\\1\\n\\x01\"\n"
      "[HKEY_CURRENT_USER\\Software\\Classes\\CLSID\\{6F1D2A3B-0000-4C5D-8E9F-0123456789AB}"
      "\\InprocServer32]\n"
      "\"Bare\"=hex(1):6e,6f,20,74,65,72,6d,69,6e,61,74,6f,72\n"
      "\"Blob\"=hex:01,ff\n"
      "\"Count\"=dword:0000000a\n"
      "\"List\"=hex(7):61,00,62,00,00\n"
      "\"ThreadingModel\"=\"Apartment\"\n"
      "#end keys=7 values=6\n");
}

// Comparing the sizes first makes a one-way walk enough: with equal counts, finding each entry of
// a in b leaves no room for extras. The ASSERT macros need a void function and leave only the
// current call, so sibling branches are still compared.
void expectSameTree(const Key& a, const Key& b) {
  EXPECT_EQ(a.name, b.name);
  ASSERT_EQ(a.values.size(), b.values.size());
  for (const auto& [folded, v] : a.values) {
    const Value* w = b.value(v.name);
    ASSERT_NE(w, nullptr) << v.name;
    // Lookup ignores case, so the spelling has to be compared separately.
    EXPECT_EQ(v.name, w->name);
    EXPECT_EQ(v.type, w->type);
    EXPECT_EQ(v.data, w->data);
  }
  ASSERT_EQ(a.children.size(), b.children.size());
  for (const auto& [folded, child] : a.children) {
    const Key* other = b.child(child->name);
    ASSERT_NE(other, nullptr) << child->name;
    expectSameTree(*child, *other);
  }
}

TEST(StoreFile, ReadsBackWhatItWrote) {
  const Key original = sampleTree();
  const std::string text = formatStoreFile(original, "HKEY_LOCAL_MACHINE");
  Key read;
  std::string error;
  ASSERT_TRUE(parseStoreFile(text, "HKEY_LOCAL_MACHINE", read, &error)) << error;
  expectSameTree(original, read);
  // Writing the tree that was read must give the same text byte for byte, which also covers order
  // and choice of form.
  EXPECT_EQ(formatStoreFile(read, "HKEY_LOCAL_MACHINE"), text);
}

TEST(StoreFile, AcceptsCrLfLinesAndComments) {
  Key root;
  std::string error;
  // The root has no line of its own here, yet keys=2 counts it along with A.
  ASSERT_TRUE(parseStoreFile("#tessary-registry 1\r\n; a note\r\n[HKEY_CURRENT_USER\\A]\r\n"
                             "\"x\"=\"y\"\r\n#end keys=2 values=1\r\n",
                             "HKEY_CURRENT_USER", root, &error))
      << error;
  ASSERT_NE(root.child("a"), nullptr);
  EXPECT_EQ(root.child("a")->value("X")->data, std::string("y\0", 2));
}

TEST(StoreFile, RejectsEveryTruncation) {
  const std::string text = formatStoreFile(sampleTree(), "HKEY_CURRENT_USER");
  // The longest prefix lacks just the final newline, so even a complete #end line is refused until
  // its line break is there.
  for (size_t n = 0; n < text.size(); ++n) {
    SCOPED_TRACE(n);
    Key root;
    std::string error;
    EXPECT_FALSE(parseStoreFile(text.substr(0, n), "HKEY_CURRENT_USER", root, &error));
    EXPECT_FALSE(error.empty());
    EXPECT_TRUE(root.children.empty());
  }
}

TEST(StoreFile, RejectsDamagedLines) {
  const std::string head = "#tessary-registry 1\n[HKEY_CURRENT_USER]\n";
  // The damaged value lines come with values=1, the count a lenient parser would reach, so the bad
  // line itself has to be what is refused.
  const std::string cases[] = {
      "#tessary-registry 2\n[HKEY_CURRENT_USER]\n#end keys=1 values=0\n",
      head + "\"a\"=\"b\"\n#end keys=1 values=0\n",              // count mismatch
      head + "[HKEY_LOCAL_MACHINE\\A]\n#end keys=2 values=0\n",  // another root
      head + "[HKEY_CURRENT_USER\\\\A]\n#end keys=2 values=0\n", // empty name
      head + "[HKEY_CURRENT_USER\\A\n#end keys=2 values=0\n",    // no bracket
      head + "\"a\"=\"b\n#end keys=1 values=1\n",                // open quote
      head + "\"a\"=\"\\q\"\n#end keys=1 values=1\n",            // unknown escape
      head + "\"a\"=\"\\x4\"\n#end keys=1 values=1\n",           // short escape
      head + "\"a\"=dword:123\n#end keys=1 values=1\n",          // short dword
      head + "\"a\"=hex:1,2\n#end keys=1 values=1\n",            // short bytes
      head + "\"a\"=hex:01;02\n#end keys=1 values=1\n",          // bad separator
      head + "\"a\"=hex(zz):01\n#end keys=1 values=1\n",         // bad type
      head + "\"a\"=hex(123456789):01\n#end keys=1 values=1\n",  // type too long
      head + "\"\"=\"b\"\n#end keys=1 values=1\n",               // empty quoted name
      head + "a=\"b\"\n#end keys=1 values=1\n",                  // unquoted name
      head + "\"a\"=\"b\" x\n#end keys=1 values=1\n",            // trailing text
      head + "#end keys=1 values=0\n[HKEY_CURRENT_USER\\B]\n",   // text after the end
      head + "#end keys=x values=0\n",
      "\"a\"=\"b\"\n",
  };
  for (const std::string& text : cases) {
    SCOPED_TRACE(text);
    Key root;
    std::string error;
    EXPECT_FALSE(parseStoreFile(text, "HKEY_CURRENT_USER", root, &error));
    // Several cases hold a good line before the bad one, so this fails if the parser fills root as
    // it goes.
    EXPECT_TRUE(root.children.empty() && root.values.empty());
  }
}

TEST(StoreFile, RefusesKeysNestedBeyondTheDepthLimit) {
  std::string path = "HKEY_CURRENT_USER";
  // The inclusive bound adds kMaxDepth + 1 levels below the root, one more than allowed.
  for (size_t i = 0; i <= kMaxDepth; ++i)
    path += "\\k";
  // 514 is the root plus 513 nested keys, which fits a kMaxDepth of 512. If the limit changes,
  // this count must follow, or a count mismatch could hide a missing depth check.
  const std::string text = "#tessary-registry 1\n[" + path + "]\n#end keys=514 values=0\n";
  Key root;
  EXPECT_FALSE(parseStoreFile(text, "HKEY_CURRENT_USER", root, nullptr));
}

} // namespace
} // namespace registry
