// A document's text written to a file in chunks is the text written whole, wherever a chunk
// ends: inside a character of two, three or four bytes, inside an ill-formed sequence, between
// markup, entities and line breaks. Chunks of 4096 bytes make many such ends.

#include "tessaryxml/com/text_in_chunks.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "tessaryxml/base/out_buffer.h"
#include "tessaryxml/charset/charset_tables.h"
#include "tessaryxml/com/parsed_tree.h"
#include "tessaryxml/log/tests/log_test_support.h"
#include "tessaryxml/xml/xml_reader.h"

namespace tessaryxml {
namespace {

using testing::readFile;
using testing::TempDir;

constexpr size_t kSmallChunk = 4096;

// One, two, three and four bytes a character, a stray continuation byte and a sequence cut
// short; some characters in no page, some in one page only. A run of them longer than a chunk
// is cut wherever the chunk ends; markup and entities end chunks between them.
const std::string kMixed = "a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80\xD0\xB6\x80\xE2\x82";

std::vector<std::pair<std::string, std::string>> documents() {
  std::vector<std::pair<std::string, std::string>> out;
  for (size_t shift = 0; shift < kMixed.size(); ++shift) {
    std::string text = "<?xml version=\"1.0\"?><d>" + std::string(shift, 'a');
    while (text.size() < 5 * kSmallChunk)
      text += kMixed;
    out.emplace_back("one content shifted " + std::to_string(shift), text + "</d>");
  }
  std::string cdata = "<d><![CDATA[";
  while (cdata.size() < 5 * kSmallChunk)
    cdata += kMixed + "<&>";
  out.emplace_back("a long CDATA section", cdata + "]]></d>");
  std::string many = "<d>";
  for (int i = 0; many.size() < 5 * kSmallChunk; ++i)
    many += "<e n=\"\xC4\x8D" + std::to_string(i) + "\">" + kMixed + " &amp;&lt;</e><f/>";
  out.emplace_back("many elements", many + "</d>");
  std::string lines = "<d>";
  while (lines.size() < 5 * kSmallChunk)
    lines += "word \xC5\xBE"
             "lu\xC5\xA5ou\xC4\x8Dk\xC3\xBD  \n";
  out.emplace_back("lines broken after 80 bytes", lines + "</d>");
  return out;
}

std::string wholeText(const TreeNode& node) {
  OutBuffer whole;
  node.serialize(whole);
  return {whole.data(), whole.size()};
}

// The text as the page writes it, and the characters it left out.
std::string encoded(std::string text, const SingleByteEncodeTable* table, size_t* dropped) {
  *dropped = 0;
  if (!table) return text;
  auto* bytes = reinterpret_cast<uint8_t*>(text.data());
  text.resize(encodeUtf8ToSingleByte(*table, bytes, text.size(), bytes, dropped));
  return text;
}

size_t firstDifference(const std::string& a, const std::string& b) {
  const size_t n = std::min(a.size(), b.size());
  return static_cast<size_t>(std::mismatch(a.begin(), a.begin() + n, b.begin()).first - a.begin());
}

TEST(TextInChunks, EveryChunkEndGivesTheWholeText) {
  TempDir dir;
  const std::string path = dir.file("out.xml");
  for (const auto& [name, text] : documents()) {
    SCOPED_TRACE(name);
    ParsedTree tree;
    ASSERT_TRUE(parseBytes(text.data(), text.size(), nullptr, tree.out()));
    const std::string whole = wholeText(*tree.get());
    ASSERT_GT(whole.size(), 4 * kSmallChunk);

    for (const uint32_t codePage : {0u, 1250u, 1251u, 10007u}) {
      SCOPED_TRACE(codePage);
      const SingleByteEncodeTable* table = codePage ? encodeTableFor(codePage) : nullptr;
      ASSERT_EQ(table == nullptr, codePage == 0);
      OutBuffer chunks;
      chunks.reserve(kSmallChunk);
      FileReplacement file(path.c_str());
      size_t dropped = 0;
      writeTextInChunks(*tree.get(), file, table, &dropped, chunks);
      ASSERT_TRUE(file.finish(nullptr));
      size_t droppedWhole = 0;
      const std::string expected = encoded(whole, table, &droppedWhole);
      const std::string saved = readFile(path);
      EXPECT_TRUE(saved == expected)
          << saved.size() << " bytes for " << expected.size() << ", the first differing at "
          << firstDifference(saved, expected);
      EXPECT_EQ(dropped, droppedWhole);
    }
  }
}

} // namespace
} // namespace tessaryxml
