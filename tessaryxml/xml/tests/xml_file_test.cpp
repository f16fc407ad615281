/*
 * Raw bytes in many encodings are parsed into trees here, and the UTF-8 text that comes out is
 * checked. Helpers spell a text in UTF-16, in four UCS-4 byte orders or in a named code page;
 * parseData feeds the result to parseDataBuffer and hands the root to a Tree. Later tests call the
 * other entries directly to show which of them convert and which take the bytes as they stand.
 * Failing input is judged by the returned flag and a null root, in several cases also by the lines
 * in a RecordingLog.
 */
#include <cstdio>
#include <string>

#include <gtest/gtest.h>

#include "platform/com/bstr.h"
#include "tessaryxml/charset/charset_convert.h"
#include "tessaryxml/log/tests/log_test_support.h"
#include "tessaryxml/xml/tests/document_test_support.h"
#include "tessaryxml/xml/xml_reader.h"

namespace tessaryxml {
namespace {

using testing::RecordingLog;
using testing::str;
using testing::Tree;
using testing::write;

// The explicit size keeps zero bytes, which UTF-16 and UCS-4 texts are full of. A parse that
// leaves root null gives an empty Tree, so callers can compare the result with nullptr.
Tree parseData(const std::string& bytes, LogBase* log = nullptr, bool* ok = nullptr) {
  DataBuffer data;
  data.append(bytes.data(), static_cast<uint32_t>(bytes.size()));
  TreeNode* root = nullptr;
  const bool done = parseDataBuffer(data, nullptr, log, &root);
  if (ok) *ok = done;
  return Tree(root);
}

// Writes no byte order mark; callers put one in front when they want it. U+20AC becomes AC 20 in
// little-endian order and 20 AC in big-endian order.
std::string utf16(const std::u16string& text, bool bigEndian) {
  std::string bytes;
  for (char16_t u : text) {
    const char hi = static_cast<char>(u >> 8), lo = static_cast<char>(u & 0xFF);
    bytes += bigEndian ? hi : lo;
    bytes += bigEndian ? lo : hi;
  }
  return bytes;
}

TEST(XmlFile, WindowsCodePageReadsAndWritesBackTheSameBytes) {
  // The declaration is spelled just as the writer spells it, with a blank before its end and a
  // line feed after it, because the last check compares the whole file byte for byte. In this page
  // E9 is e acute and 80 is the euro sign.
  const std::string file =
      "<?xml version=\"1.0\" encoding=\"windows-1252\" ?>\n<r>caf\xE9 \x80</r>\n";
  Tree root(parseData(file));
  ASSERT_NE(root, nullptr);
  EXPECT_EQ(str(root->content()), "caf\xC3\xA9 \xE2\x82\xAC");
  // Saving converts the UTF-8 text to the declared encoding.
  const std::string text = write(root.get());
  // The text from write is still UTF-8 although its declaration names windows-1252, so the test
  // does the conversion back itself.
  CharsetConvert convert;
  ASSERT_TRUE(convert.setFromCharset("utf-8", nullptr));
  ASSERT_TRUE(convert.setToCharset("windows-1252", nullptr));
  DataBuffer saved;
  ASSERT_TRUE(convert.convert(reinterpret_cast<const uint8_t*>(text.data()),
                              static_cast<uint32_t>(text.size()), saved, nullptr));
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(saved.data()), saved.getSize()), file);
}

TEST(XmlFile, ByteOrderMarksAndUnmarkedUtf16) {
  const std::u16string doc = u"<?xml version=\"1.0\" encoding=\"UTF-16\"?><r>\u00e9\u20ac</r>";
  struct Case {
    const char* name;
    // A std::string and not a C string, since every ASCII character in UTF-16 brings a zero byte
    // that would end the text early.
    std::string bytes;
  };
  const Case cases[] = {
      {"FF FE", "\xFF\xFE" + utf16(doc, false)},
      {"FE FF", "\xFE\xFF" + utf16(doc, true)},
      {"no mark, little-endian", utf16(doc, false)},
      {"no mark, big-endian", utf16(doc, true)},
      // Without a mark and without a declaration: the zero byte of the first character.
      {"no mark or declaration, little-endian", utf16(u"<r>\u00e9\u20ac</r>", false)},
      {"no mark or declaration, big-endian", utf16(u"<r>\u00e9\u20ac</r>", true)},
      {"no mark, blanks first", utf16(u"\r\n <r>\u00e9\u20ac</r>", false)},
      {"EF BB BF", "\xEF\xBB\xBF<r>\xC3\xA9\xE2\x82\xAC</r>"},
  };
  // Each case holds the same two characters, so one expected UTF-8 string serves them all, whether
  // the encoding shows by mark, by declaration or by zero bytes alone.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Tree root(parseData(c.bytes));
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(str(root->content()), "\xC3\xA9\xE2\x82\xAC");
  }
}

// UCS-4 with its bytes in the given order of weights (0 the most significant).
std::string ucs4(const std::u32string& text, const int order[4]) {
  std::string bytes;
  for (char32_t c : text) {
    char unit[4];
    // Entry k of order is the place in the unit for the byte of weight k. With order 1, 0, 3, 2
    // the value 0001F600 is stored as 01 00 00 F6. The shift binds tighter than the mask, so the
    // byte is moved down first and then cut out.
    for (int k = 0; k < 4; ++k)
      unit[order[k]] = static_cast<char>(c >> (24 - 8 * k) & 0xFF);
    bytes.append(unit, 4);
  }
  return bytes;
}

// EXPECT is used because the fatal ASSERT macros need a function returning void; after a failed
// conversion the helper still returns whatever is in the buffer.
std::string inPage(const char* page, const std::string& utf8) {
  CharsetConvert convert;
  EXPECT_TRUE(convert.setFromCharset("utf-8", nullptr));
  EXPECT_TRUE(convert.setToCharset(page, nullptr));
  DataBuffer out;
  EXPECT_TRUE(convert.convert(reinterpret_cast<const uint8_t*>(utf8.data()),
                              static_cast<uint32_t>(utf8.size()), out, nullptr));
  return std::string(reinterpret_cast<const char*>(out.data()), out.getSize());
}

TEST(XmlFile, Ucs4AndEbcdicAreKnownByTheirFirstBytes) {
  const int be[4] = {0, 1, 2, 3}, le[4] = {3, 2, 1, 0}, odd2[4] = {1, 0, 3, 2},
            odd3[4] = {2, 3, 0, 1};
  // U+1F600 does not fit in 16 bits, so a reader that kept only the low half of a unit would fail
  // here. In UTF-8 it takes the four bytes F0 9F 98 80.
  const std::u32string doc = U"<?xml version=\"1.0\"?><r>\u00e9\U0001F600</r>";
  const std::string wanted = "\xC3\xA9\xF0\x9F\x98\x80";
  // "[" and "!" lie elsewhere in page 500 than in page 37, so only the declared page gives
  // them back.
  const std::string ebcdicDoc = "<?xml version=\"1.0\" encoding=\"ibm500\"?><r>[!\xC3\xA9]</r>";
  struct Case {
    const char* name;
    std::string bytes;
    std::string content;
  };
  const Case cases[] = {
      {"UCS-4 1234, marked", ucs4(U"\uFEFF" + doc, be), wanted},
      {"UCS-4 4321, marked", ucs4(U"\uFEFF" + doc, le), wanted},
      {"UCS-4 2143, marked", ucs4(U"\uFEFF" + doc, odd2), wanted},
      {"UCS-4 3412, marked", ucs4(U"\uFEFF" + doc, odd3), wanted},
      {"UCS-4 1234", ucs4(doc, be), wanted},
      {"UCS-4 4321", ucs4(doc, le), wanted},
      {"UCS-4 2143", ucs4(doc, odd2), wanted},
      {"UCS-4 3412", ucs4(doc, odd3), wanted},
      {"UCS-4 4321 without a declaration", ucs4(U"<r>\u00e9\U0001F600</r>", le), wanted},
      {"EBCDIC, declared page", inPage("ibm500", ebcdicDoc), "[!\xC3\xA9]"},
      {"EBCDIC, declared after blanks and in single quotes",
       inPage("ibm273", "<?xml version='1.0'\n  encoding='IBM273' ?><r>\xC3\xA4@</r>"),
       "\xC3\xA4@"},
      {"EBCDIC naming a page unknown here: page 37",
       inPage("ibm037", "<?xml version=\"1.0\" encoding=\"x-no-such\"?><r>[!]</r>"), "[!]"},
      {"Japanese EBCDIC", inPage("ibm290", "<?xml version=\"1.0\" encoding=\"ibm290\"?><r>xm</r>"),
       "xm"},
      {"text before the root, not EBCDIC", "Lorem <r>x</r>", "x"},
      {"EBCDIC without an encoding: page 37", inPage("ibm037", "<?xml version=\"1.0\"?><r>[!]</r>"),
       "[!]"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    bool ok = false;
    Tree root(parseData(c.bytes, nullptr, &ok));
    EXPECT_TRUE(ok);
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(str(root->content()), c.content);
  }
  // A UCS-4 value that is no character, or a text cut inside a character, cannot be read.
  const std::string badValue = ucs4(U"<r>", le) + std::string("\0\0\x11\0", 4);
  // Thirty bytes are seven whole units and half of the eighth.
  for (const std::string& bad : {badValue, ucs4(doc, be).substr(0, 30)}) {
    RecordingLog log;
    // Starts as true, so that only the call itself can make it false.
    bool ok = true;
    Tree none(parseData(bad, &log, &ok));
    EXPECT_FALSE(ok);
    EXPECT_EQ(none, nullptr);
  }
}

TEST(XmlFile, DeclaredEncodingsInEitherQuotesAndAnyWhiteSpace) {
  // A tab after the target, a line feed between the attributes and blanks around the equals sign
  // must all be accepted.
  Tree single(parseData("<?xml\tversion='1.0'\nencoding = 'ISO-8859-1'?><r>\xE9</r>"));
  EXPECT_EQ(str(single->content()), "\xC3\xA9");
  // Unknown names: UTF-8 stays UTF-8, anything else is read as Latin-1 as before.
  RecordingLog log;
  // C3 A9 is well-formed UTF-8 and stays one character; read as Latin-1 it would have become two.
  Tree valid(parseData("<?xml version=\"1.0\" encoding=\"x-no-such\"?><r>\xC3\xA9</r>", &log));
  EXPECT_EQ(str(valid->content()), "\xC3\xA9");
  EXPECT_EQ(log.lines.front(), "error: FROM Charset not recognized");
  // A lone E9 before markup is not well-formed UTF-8, so it is taken as Latin-1 and comes out as
  // C3 A9.
  Tree latin(parseData("<?xml version=\"1.0\" encoding=\"x-no-such\"?><r>\xE9</r>"));
  EXPECT_EQ(str(latin->content()), "\xC3\xA9");
}

// Empty input fails in the conversion step, before any parsing, and convertToUtf8 called alone
// refuses an empty buffer too.
TEST(XmlFile, ConversionFailureIsReported) {
  RecordingLog log;
  bool ok = true;
  Tree none(parseData("", &log, &ok));
  EXPECT_FALSE(ok);
  EXPECT_EQ(none, nullptr);
  ASSERT_FALSE(log.lines.empty());
  EXPECT_EQ(log.lines.back(), "error: Failed to convert XML data to utf-8 internal representation");
  DataBuffer empty;
  EXPECT_FALSE(convertToUtf8(empty, nullptr));
}

TEST(XmlFile, ConvertToUtf8ReplacesTheData) {
  DataBuffer data;
  // Seven bytes go in, three of them the mark; the four left afterwards show that the mark is
  // removed from the buffer itself.
  data.append("\xEF\xBB\xBF<a/>", 7);
  ASSERT_TRUE(convertToUtf8(data, nullptr));
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(data.data()), data.getSize()), "<a/>");
  const std::string wide = "\xFF\xFE" + utf16(u"<b>\u00e9</b>", false);
  DataBuffer w;
  w.append(wide.data(), static_cast<uint32_t>(wide.size()));
  ASSERT_TRUE(convertToUtf8(w, nullptr));
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(w.data()), w.getSize()), "<b>\xC3\xA9</b>");
}

TEST(XmlFile, FilesDeclaringUtf16AreMarkedUtf8) {
  testing::TempDir dir;
  ASSERT_FALSE(dir.path().empty());
  const std::string path = dir.file("wide.xml");
  const std::string bytes =
      "\xFF\xFE" + utf16(u"<?xml version=\"1.0\" encoding=\"UTF-16\"?><r a=\"\u00e9\"/>", false);
  // Binary mode keeps the C library from altering line feed bytes, which would break the UTF-16
  // pairs on some platforms.
  FILE* f = std::fopen(path.c_str(), "wb");
  ASSERT_NE(f, nullptr);
  std::fwrite(bytes.data(), 1, bytes.size(), f);
  std::fclose(f);
  TreeNode* root = nullptr;
  ASSERT_TRUE(parseXmlFile(path.c_str(), nullptr, nullptr, &root));
  Tree tree(root);
  // The tree now holds UTF-8, so the declaration must no longer say UTF-16.
  EXPECT_EQ(write(root), "<?xml version=\"1.0\" encoding=\"utf-8\" ?>\n<r a=\"\xC3\xA9\"></r>\n");
  // Widens each byte to one unit, which gives the right path only while it is plain ASCII.
  const std::u16string widePath(path.begin(), path.end());
  TreeNode* again = nullptr;
  ASSERT_TRUE(parseXmlFileWide(widePath.c_str(), nullptr, nullptr, &again));
  Tree second(again);
  EXPECT_EQ(write(again), write(root));
  RecordingLog log;
  // A non-null start value proves that a failed call sets the pointer to null; it is never
  // dereferenced.
  TreeNode* missing = reinterpret_cast<TreeNode*>(1);
  EXPECT_FALSE(parseXmlFile(dir.file("missing.xml").c_str(), &log, nullptr, &missing));
  EXPECT_EQ(missing, nullptr);
  EXPECT_FALSE(log.lines.empty());
}

TEST(XmlFile, OtherEntriesReadTextAsUtf8) {
  TreeNode* root = nullptr;
  // The lone E9 is not well-formed UTF-8, yet it comes through unchanged: this entry does not
  // convert.
  ASSERT_TRUE(parseBytes("<a>\xE9</a>", 8, nullptr, &root));
  Tree bytes(root);
  EXPECT_EQ(str(root->content()), "\xE9");
  ASSERT_TRUE(parseStringBuffer(StringBuffer("<s>t</s>"), nullptr, nullptr, &root));
  Tree fromText(root);
  EXPECT_EQ(str(root->tagView()), "s");
  // The declared page is not applied by parseUtf8Data. Through parseDataBuffer the same E9 would
  // become C3 A9, as the first test shows.
  const std::string declared = "<?xml version=\"1.0\" encoding=\"windows-1252\"?><u>\xE9</u>";
  DataBuffer data;
  data.append(declared.data(), static_cast<uint32_t>(declared.size()));
  ASSERT_TRUE(parseUtf8Data(data, nullptr, nullptr, &root));
  Tree utf8(root);
  EXPECT_EQ(str(root->content()), "\xE9");
}

TEST(XmlFile, TagAndContentAsComStrings) {
  Tree root(newRootNode("t\xC3\xA9"));
  com::Bstr tag = com::Bstr::attach(root->tagToBstr());
  EXPECT_EQ(tag.view(), u"t\u00e9");
  // Content that was never set gives a null string, while content set to an empty text gives a
  // string of length 0. Callers can tell the two apart.
  EXPECT_TRUE(com::Bstr::attach(root->contentToBstr()).isNull());
  root->setContent("");
  com::Bstr empty = com::Bstr::attach(root->contentToBstr());
  EXPECT_FALSE(empty.isNull());
  EXPECT_EQ(empty.length(), 0u);
  Tree untagged(newRootNode(nullptr));
  EXPECT_TRUE(com::Bstr::attach(untagged->tagToBstr()).isNull());
}

} // namespace
} // namespace tessaryxml
