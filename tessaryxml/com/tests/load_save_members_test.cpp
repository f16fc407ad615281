// Loading documents from strings, VARIANTs and files, and writing them out.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "platform/charset/code_pages.h"
#include "platform/com/safearray.h"
#include "platform/com/variant.h"
#include "tessaryxml/charset/charset_names.h"
#include "tessaryxml/charset/charset_tables.h"
#include "tessaryxml/com/tests/xml_object_test_support.h"
#include "tessaryxml/com/text_in_chunks.h"
#include "tessaryxml/log/tests/log_test_support.h"

namespace tessaryxml {
namespace {

using namespace testing;

const std::string kDeclaration = "<?xml version=\"1.0\" encoding=\"utf-8\" ?>\n";

void writeFile(const std::string& path, const std::string& bytes) {
  FILE* f = std::fopen(path.c_str(), "wb");
  ASSERT_NE(f, nullptr);
  std::fwrite(bytes.data(), 1, bytes.size(), f);
  std::fclose(f);
}

TEST(LoadSaveMembers, LoadXmlReplacesTheTreeAndDeclaresUtf8) {
  ComPtr<ITessaryXml> xml = newXml();
  LONG success = 9;
  ASSERT_EQ(xml->LoadXml(bstr("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>"
                              "<doc>gr\xC3\xBCn</doc>")
                             .get(),
                         &success),
            S_OK);
  EXPECT_EQ(success, 1);
  EXPECT_EQ(contentOf(xml.get()), "gr\xC3\xBCn");
  Bstr encoding;
  ASSERT_EQ(xml->get_Encoding(encoding.out()), S_OK);
  EXPECT_EQ(utf8(encoding), "utf-8");

  // Text without an element does not load; the old tree stays.
  const LONG id = treeIdOf(xml.get());
  clearError();
  EXPECT_EQ(xml->LoadXml(bstr(u"just text").get(), &success), E_FAIL);
  EXPECT_EQ(success, 0);
  EXPECT_EQ(takeError().description, "(LoadXml)\nFailed to parse XML data (5)");
  EXPECT_EQ(treeIdOf(xml.get()), id);
  EXPECT_EQ(tagOf(xml.get()), "doc");
  EXPECT_EQ(xml->LoadXml(nullptr, &success), E_FAIL);
  EXPECT_EQ(takeError().description, "(LoadXml)\nParameter is NULL");
}

TEST(LoadSaveMembers, LoadXmlVTakesBytesWithTheirDeclaredEncoding) {
  ComPtr<ITessaryXml> xml = newXml();
  const std::string latin1 = "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><d>gr\xFCn</d>";
  com::Variant bytes;
  bytes.get().vt = VT_ARRAY | VT_UI1;
  bytes.get().parray = SafeArrayCreateVector(VT_UI1, 0, static_cast<ULONG>(latin1.size()));
  void* data = nullptr;
  ASSERT_EQ(SafeArrayAccessData(bytes.get().parray, &data), S_OK);
  std::memcpy(data, latin1.data(), latin1.size());
  SafeArrayUnaccessData(bytes.get().parray);

  LONG success = 0;
  ASSERT_EQ(xml->LoadXmlV(bytes.get(), &success), S_OK);
  EXPECT_EQ(success, 1);
  EXPECT_EQ(contentOf(xml.get()), "gr\xC3\xBCn");
  Bstr encoding;
  ASSERT_EQ(xml->get_Encoding(encoding.out()), S_OK);
  EXPECT_EQ(utf8(encoding), "ISO-8859-1"); // left as the text declared it

  clearError();
  EXPECT_EQ(xml->LoadXmlV(com::Variant().get(), &success), E_FAIL);
  EXPECT_NE(takeError().description.find("Failed to parse XML data (5)"), std::string::npos);
}

// A string is its UTF-16 code units, with or without a declaration before the markup.
TEST(LoadSaveMembers, LoadXmlVTakesAStringWithOrWithoutDeclaration) {
  struct Case {
    std::u16string text;
    const char* tag;
    const char* content;
  };
  const Case cases[] = {
      {u"<r>x</r>", "r", "x"},
      {u"\r\n <doc>gr\u00fcn \u20ac</doc>", "doc", "gr\xC3\xBCn \xE2\x82\xAC"},
      {u"<?xml version=\"1.0\"?><r>x</r>", "r", "x"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(com::toUtf8(c.text));
    ComPtr<ITessaryXml> xml = newXml();
    LONG success = 0;
    ASSERT_EQ(xml->LoadXmlV(com::Variant(c.text.c_str()).get(), &success), S_OK);
    EXPECT_EQ(success, 1);
    EXPECT_EQ(tagOf(xml.get()), c.tag);
    EXPECT_EQ(contentOf(xml.get()), c.content);
  }
}

TEST(LoadSaveMembers, MissingFileAnswersSuccessZeroWithoutErrorInfo) {
  TempDir dir;
  ComPtr<ITessaryXml> xml = newXml();
  load(xml.get(), "<kept/>");
  const std::string missing = dir.file("no such file.xml");
  LONG success = 9;
  clearError();
  ASSERT_EQ(xml->LoadXmlFile(bstr(missing).get(), &success), S_OK);
  EXPECT_EQ(success, 0);
  EXPECT_FALSE(takeError().present);
  const std::string log = logTextOf(xml.get());
  EXPECT_NE(log.find("Failed to parse file"), std::string::npos) << log;
  EXPECT_NE(log.find(missing), std::string::npos) << log;
  EXPECT_EQ(tagOf(xml.get()), "kept");
}

TEST(LoadSaveMembers, LoadXmlFileTriesTheTrimmedNameAfterTheNameAsGiven) {
  TempDir dir;
  const std::string path = dir.file("doc.xml");
  writeFile(path, "\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"utf-8\"?><doc><a>1</a></doc>");
  ComPtr<ITessaryXml> xml = newXml();
  LONG success = 0;
  ASSERT_EQ(xml->LoadXmlFile(bstr("  " + path + " ").get(), &success), S_OK);
  EXPECT_EQ(success, 1);
  EXPECT_EQ(tagOf(xml.get()), "doc");
  const std::string log = logTextOf(xml.get());
  EXPECT_NE(log.find("Loaded XML File"), std::string::npos) << log;
  EXPECT_EQ(xml->LoadXmlFile(bstr(path).get(), nullptr), E_FAIL);
}

TEST(LoadSaveMembers, SavedNewObjectStartsWithTheUtf8Declaration) {
  TempDir dir;
  ComPtr<ITessaryXml> xml = newXml();
  const std::string path = dir.file("new.xml");
  ASSERT_EQ(xml->SaveXml(bstr(path).get()), S_OK);
  EXPECT_EQ(readFile(path), kDeclaration + "<unnamed></unnamed>\n");
  // The document keeps the declaration it gained.
  EXPECT_EQ(xmlOf(xml.get()), kDeclaration + "<unnamed></unnamed>\n");
  // A child saves its subtree without the declaration.
  ComPtr<ITessaryXml> child = newChild(xml.get(), "c", "1");
  ASSERT_EQ(child->SaveXml(bstr(path).get()), S_OK);
  EXPECT_EQ(readFile(path), "<c>1</c>\n");
}

TEST(LoadSaveMembers, SaveXmlWritesTheDeclaredCharset) {
  TempDir dir;
  const std::string source = dir.file("latin.xml");
  writeFile(source, "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><d>gr\xFCn</d>");
  ComPtr<ITessaryXml> xml = newXml();
  LONG success = 0;
  ASSERT_EQ(xml->LoadXmlFile(bstr(source).get(), &success), S_OK);
  ASSERT_EQ(success, 1);
  const std::string out = dir.file("out.xml");
  ASSERT_EQ(xml->SaveXml(bstr(out).get()), S_OK);
  EXPECT_EQ(readFile(out), "<?xml version=\"1.0\" encoding=\"ISO-8859-1\" ?>\n<d>gr\xFC"
                           "n</d>\n");
  EXPECT_EQ(logTextOf(xml.get()).find("dropped"), std::string::npos);

  // A character the charset cannot hold is dropped, and the log says so.
  ASSERT_EQ(xml->put_Content(bstr(u"5 \u20AC \u00E9").get()), S_OK);
  ASSERT_EQ(xml->SaveXml(bstr(out).get()), S_OK);
  EXPECT_EQ(readFile(out), "<?xml version=\"1.0\" encoding=\"ISO-8859-1\" ?>\n<d>5  \xE9</d>\n");
  const std::string log = logTextOf(xml.get());
  EXPECT_NE(log.find("dropped"), std::string::npos) << log;

  // The same text loaded from a string is declared UTF-8 and written so.
  ComPtr<ITessaryXml> fromText = newXml();
  load(fromText.get(), "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><d>gr\xC3\xBCn</d>");
  ASSERT_EQ(fromText->SaveXml(bstr(out).get()), S_OK);
  EXPECT_EQ(readFile(out), kDeclaration + "<d>gr\xC3\xBCn</d>\n");
}

// A name the component does not know is written as iso-8859-1 under that name, and read back
// as the same text; a document loaded from such a file saves again.
TEST(LoadSaveMembers, AnUnknownDeclaredCharsetIsWrittenAsIso88591AndReadBack) {
  TempDir dir;
  const std::string out = dir.file("unknown.xml");
  ComPtr<ITessaryXml> xml = newXml();
  ASSERT_EQ(xml->put_Encoding(bstr(u"x-no-such-charset").get()), S_OK);
  ASSERT_EQ(xml->put_Content(bstr(u"Gr\u00fcn caf\u00e9 \u00a9 \u00bfs\u00ed?").get()), S_OK);
  ASSERT_EQ(xml->SaveXml(bstr(out).get()), S_OK);
  EXPECT_EQ(readFile(out), "<?xml version=\"1.0\" encoding=\"x-no-such-charset\" ?>\n"
                           "<unnamed>Gr\xFCn caf\xE9 \xA9 \xBFs\xED?</unnamed>\n");

  ComPtr<ITessaryXml> back = newXml();
  LONG success = 0;
  ASSERT_EQ(back->LoadXmlFile(bstr(out).get(), &success), S_OK);
  ASSERT_EQ(success, 1);
  EXPECT_EQ(contentOf(back.get()), "Gr\xC3\xBCn caf\xC3\xA9 \xC2\xA9 \xC2\xBFs\xC3\xAD?");
  Bstr encoding;
  ASSERT_EQ(back->get_Encoding(encoding.out()), S_OK);
  EXPECT_EQ(utf8(encoding), "x-no-such-charset");
  const std::string again = dir.file("again.xml");
  ASSERT_EQ(back->SaveXml(bstr(again).get()), S_OK);
  EXPECT_EQ(readFile(again), readFile(out));
}

// A charset the component recognises but its converter cannot write (chosen by asking the
// converter, so the cases shrink as pages gain converters) fails the save with a message and
// leaves the old file, instead of writing an empty one over it.
TEST(LoadSaveMembers, ACharsetTheConverterCannotWriteFailsAndLeavesTheFileAlone) {
  std::map<uint32_t, std::string> unwritable;
  for (const CharsetAlias& alias : charsetAliases())
    if (!charset::hasConverter(alias.codePage)) unwritable.emplace(alias.codePage, alias.name);
  ASSERT_FALSE(unwritable.empty()) << "every recognised page converts: find another unwritable one";
  TempDir dir;
  const std::string out = dir.file("keep.xml");
  for (const auto& [codePage, name] : unwritable) {
    SCOPED_TRACE(name);
    writeFile(out, "old contents");
    ComPtr<ITessaryXml> xml = newXml();
    newChild(xml.get(), "a", "text");
    ASSERT_EQ(xml->put_Encoding(bstr(name).get()), S_OK);
    clearError();
    EXPECT_EQ(xml->SaveXml(bstr(out).get()), E_FAIL);
    EXPECT_EQ(takeError().description,
              "(SaveXml)\nThe declared encoding cannot be written, the file was not written\n"
              "encoding: " +
                  name);
    EXPECT_EQ(readFile(out), "old contents");
  }
}

TEST(LoadSaveMembers, SaveXmlFailsOnlyWhenNeitherNameCanBeWritten) {
  TempDir dir;
  ComPtr<ITessaryXml> xml = newXml();
  const std::string path = dir.file("missing folder/out.xml");
  clearError();
  EXPECT_EQ(xml->SaveXml(bstr(path).get()), E_FAIL);
  const RaisedError error = takeError();
  ASSERT_TRUE(error.present);
  EXPECT_NE(error.description.find("(SaveXml)"), std::string::npos) << error.description;
  EXPECT_NE(error.description.find("Failed to open/create file for writing"), std::string::npos)
      << error.description;
  EXPECT_EQ(xml->SaveXml(nullptr), E_FAIL);
  EXPECT_EQ(takeError().description, "(SaveXml)\nParameter is NULL");
}

// A save that fails part way, in its first chunk or after whole chunks were written, in
// UTF-8 or a single-byte page: the old file stays, no temporary file is left, and the error
// says the file was not written whole.
TEST(LoadSaveMembers, AFailedSaveLeavesTheOldFileWhole) {
  struct Case {
    const char* name;
    rlim_t limit; // bytes the child's files may hold
    size_t text;  // bytes of the document's one content
    const char* encoding;
  };
  const Case cases[] = {
      {"within the first chunk", 100, 1000, "utf-8"},
      {"after a chunk, utf-8", kChunkBytes + kChunkBytes / 2, 3 * kChunkBytes, "utf-8"},
      {"after a chunk, windows-1250", kChunkBytes + kChunkBytes / 2, 3 * kChunkBytes,
       "windows-1250"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    const std::string path = dir.file("session.dat");
    writeFile(path, "<old>kept</old>\n");
    // In a child whose files may not grow past the limit, the save fails part way.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      signal(SIGXFSZ, SIG_IGN);
      const rlimit limit{c.limit, c.limit};
      setrlimit(RLIMIT_FSIZE, &limit);
      ComPtr<ITessaryXml> xml = newXml();
      newChild(xml.get(), "text", std::string(c.text, 'x'));
      xml->put_Encoding(bstr(c.encoding).get());
      clearError();
      const HRESULT hr = xml->SaveXml(bstr(path).get());
      const std::string error = takeError().description;
      _exit(hr != E_FAIL                                                           ? 1
            : error.find("Failed to write complete file (1)") == std::string::npos ? 2
                                                                                   : 0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "1: not failed, 2: another error";
    const std::string kept = readFile(path);
    EXPECT_TRUE(kept == "<old>kept</old>\n") << "the file holds " << kept.size() << " bytes";
    size_t files = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(dir.path()))
      ++files;
    EXPECT_EQ(files, 1u); // no temporary file left behind
  }
}

// A document longer than the chunks it is written in comes out as its whole text would, in
// UTF-8 and in single-byte pages, where a chunk ends inside a character of two, three or four
// bytes: one long content shifted byte by byte across the end of the first chunk, and many
// small elements.
TEST(LoadSaveMembers, SaveXmlInChunksWritesTheWholeText) {
  // One, two, three and four bytes a character; some in no page, some in one page only.
  const std::string mixed = "a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80\xD0\xB6";
  std::vector<std::pair<std::string, std::string>> documents;
  for (size_t shift = 0; shift < 4; ++shift) {
    std::string text = "<d>" + std::string(shift, 'a');
    while (text.size() < kChunkBytes + 64)
      text += mixed;
    documents.emplace_back("long content shifted " + std::to_string(shift), text + "</d>");
  }
  std::string many = "<d>";
  while (many.size() < kChunkBytes + kChunkBytes / 2)
    many += "<e n=\"\xC4\x8D\">" + mixed + "</e><f/>";
  documents.emplace_back("many elements", many + "</d>");

  TempDir dir;
  const std::string out = dir.file("out.xml");
  for (const auto& [name, text] : documents) {
    ComPtr<ITessaryXml> xml = newXml();
    load(xml.get(), text);
    for (const char* encoding : {"utf-8", "windows-1250", "x-mac-cyrillic"}) {
      SCOPED_TRACE(name + ", " + encoding);
      ASSERT_EQ(xml->put_Encoding(bstr(encoding).get()), S_OK);
      ASSERT_EQ(xml->SaveXml(bstr(out).get()), S_OK);
      std::string whole = xmlOf(xml.get());
      ASSERT_GT(whole.size(), kChunkBytes);
      if (std::strcmp(encoding, "utf-8") != 0) {
        const SingleByteEncodeTable* table = encodeTableFor(canonicalCodePage(encoding));
        ASSERT_NE(table, nullptr);
        auto* bytes = reinterpret_cast<uint8_t*>(whole.data());
        whole.resize(encodeUtf8ToSingleByte(*table, bytes, whole.size(), bytes));
      }
      const std::string saved = readFile(out);
      ASSERT_EQ(saved.size(), whole.size());
      EXPECT_TRUE(saved == whole)
          << "differs from byte "
          << std::mismatch(saved.begin(), saved.end(), whole.begin()).first - saved.begin();
    }
  }
}

TEST(LoadSaveMembers, SaveXmlLogWritesTheLogWithItsOwnContext) {
  TempDir dir;
  ComPtr<ITessaryXml> xml = newXml();
  ComPtr<ITessaryXml> none;
  EXPECT_EQ(xml->GetChild(1, none.put()), E_FAIL);
  const std::string path = dir.file("log.xml");
  ASSERT_EQ(xml->SaveXmlLog(bstr(" " + path + " ").get()), S_OK);
  const std::string saved = readFile(path);
  EXPECT_NE(saved.find("No child at this index"), std::string::npos) << saved;
  EXPECT_NE(saved.find("SaveXmlLog"), std::string::npos) << saved;
  // A log that cannot be written is not a failure.
  EXPECT_EQ(xml->SaveXmlLog(bstr(dir.file("no folder/log.xml")).get()), S_OK);
  EXPECT_EQ(xml->SaveXmlLog(nullptr), E_FAIL);
}

TEST(LoadSaveMembers, GetXmlWritesTheSubtreeAsText) {
  ComPtr<ITessaryXml> xml = newXml();
  ASSERT_EQ(xml->put_Tag(bstr(u"Settings").get()), S_OK);
  newChild(xml.get(), "a", "say \"hi\" & <go>");
  EXPECT_EQ(xmlOf(xml.get()),
            "<Settings><a>say &quot;hi&quot; &amp; &lt;go&gt;</a>\n</Settings>\n");
  EXPECT_EQ(xml->GetXml(nullptr), E_FAIL);

  // Names are written as they are, and read back up to a blank, "/" or ">".
  newChild(xml.get(), "picture47(0)", "16777215");
  ComPtr<ITessaryXml> copy = newXml();
  load(copy.get(), xmlOf(xml.get()));
  ComPtr<ITessaryXml> found;
  ASSERT_EQ(copy->FindChild(bstr(u"picture47(0)").get(), found.put()), S_OK);
  ASSERT_TRUE(found);
  EXPECT_EQ(contentOf(found.get()), "16777215");
}

} // namespace
} // namespace tessaryxml
