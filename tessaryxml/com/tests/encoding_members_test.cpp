// Encoded words, binary content, attribute updates and detaching a node.

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "tessaryxml/base/content_coding.h"
#include "tessaryxml/com/tests/xml_object_test_support.h"
#include "tessaryxml/xml/node_pool.h"
#include "tessaryxml/zip/cipher/tests/crypt_test_support.h"

namespace tessaryxml {
namespace {

using namespace testing;

// Base64 as the content carries it: lines of at most 72 characters, each ended by CR LF.
void expectBase64Lines(const std::string& content) {
  // Empty content has no lines and passes, so a caller that expects data must check for it
  // separately. A failed ASSERT leaves only this helper, and the calling test runs on.
  size_t at = 0;
  while (at < content.size()) {
    const size_t end = content.find("\r\n", at);
    ASSERT_NE(end, std::string::npos) << content;
    EXPECT_LE(end - at, 72u);
    // The first character outside the Base64 alphabet must be the CR that was found. For
    // "YQ==\r\n" both positions are 4, while a stray blank inside the line would give a smaller
    // one.
    EXPECT_EQ(content.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"
                                        "0123456789+/=",
                                        at),
              end);
    at = end + 2;
  }
}

// Deterministic test data of n bytes. Every index divisible by 7 holds a zero byte, which would
// cut the data short wherever it was handled as a C string. The others take a letter of the
// eight-character pattern, shifted by 0 to 2 depending on the block of 97. Index 99, for example,
// picks 'e' (99 % 8 = 3) and shifts it by 1 to 'f'.
std::string mixedBytes(size_t n) {
  std::string bytes(n, '\0');
  for (size_t i = 0; i < n; ++i)
    bytes[i] = static_cast<char>(i % 7 == 0 ? 0 : "palette "[i % 8] + (i / 97) % 3);
  return bytes;
}

// A VT_NULL result becomes the marker "<null>", so the cases can tell an answer without bytes from
// real data. The status is checked with EXPECT, because a function that returns a value cannot use
// ASSERT.
std::string decodeContentOf(ITessaryXml* xml) {
  com::Variant data;
  EXPECT_EQ(xml->DecodeContent(data.out()), S_OK);
  return data.type() == VT_NULL ? "<null>" : bytesOf(data.get());
}

TEST(EncodingMembers, EncodedWordsOfBytesAndStrings) {
  struct Case {
    char form;
    std::u16string charset;
    com::Variant data;
    std::string content;
  };
  // In the Q form a blank becomes an underscore, so a real underscore must be escaped as =5F, and
  // likewise the question mark and equals sign that delimit words and escapes. In the B form the
  // string "hi" is the four bytes 68 00 69 00, hence "aABpAA==". The charset " x " shows that the
  // name is written as given, blanks included.
  const Case cases[] = {
      {'B', u"utf-8", byteArray("\xE9"), "=?utf-8?B?6Q==?="},
      {'Q', u"iso-8859-1", byteArray("a b_?=\xE9"), "=?iso-8859-1?Q?a_b=5F=3F=3D=E9?="},
      // A string is taken as its UTF-16 code units, low byte first.
      {'Q', u"utf-16le", com::Variant(u"h\u00e9"), "=?utf-16le?Q?h=00=E9=00?="},
      {'B', u" x ", com::Variant(u"hi"), "=? x ?B?aABpAA==?="},
      // No bytes: the content becomes empty.
      {'B', u"utf-8", com::Variant(), ""},
      {'Q', u"utf-8", byteArray(""), ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.content);
    ComPtr<ITessaryXml> xml = newXml();
    ComPtr<ITessaryXml> none;
    EXPECT_EQ(xml->GetChild(0, none.put()), E_FAIL); // a log entry the members leave alone
    const std::string log = logTextOf(xml.get());
    // The old content makes the cases without bytes meaningful: an empty result then proves that
    // the member replaced the content and did not merely leave it unset.
    ASSERT_EQ(xml->put_Content(bstr(u"old").get()), S_OK);
    const Bstr charset(c.charset);
    ASSERT_EQ(c.form == 'Q' ? xml->QEncodeContent(charset.get(), c.data.get())
                            : xml->BEncodeContent(charset.get(), c.data.get()),
              S_OK);
    EXPECT_EQ(contentOf(xml.get()), c.content);
    EXPECT_EQ(logTextOf(xml.get()), log);
  }
}

TEST(EncodingMembers, PythonReadsTheEncodedWords) {
  TempDir dir;
  // Every byte value occurs once, so each character that needs escaping in the Q form is covered,
  // as are the zero byte and the line ends.
  std::string all(256, '\0');
  for (int i = 0; i < 256; ++i)
    all[i] = static_cast<char>(i);
  ComPtr<ITessaryXml> xml = newXml();
  std::string lines;
  for (char form : {'Q', 'B'}) {
    ASSERT_EQ(form == 'Q' ? xml->QEncodeContent(bstr(u"iso-8859-1").get(), byteArray(all).get())
                          : xml->BEncodeContent(bstr(u"iso-8859-1").get(), byteArray(all).get()),
              S_OK);
    lines += contentOf(xml.get()) + "\n";
  }
  // This passes a string instead of a byte array, so the word carries UTF-16 code units and the
  // charset has to say utf-16le for Python to label the bytes correctly.
  ASSERT_EQ(xml->QEncodeContent(bstr(u"utf-16le").get(), com::Variant(u"Gr\u00fcn \u20ac").get()),
            S_OK);
  lines += contentOf(xml.get()) + "\n";
  writeFile(dir.file("words"), lines);
  const std::string script = dir.file("check.py");
  // The script prints the charset and the bytes in hex for each line. Its assertion on a single
  // part means that even 256 bytes must form one encoded word with no plain text around it. Should
  // it fail, the exit status is not zero and the command check below reports the output.
  writeFile(script, "import sys\n"
                    "from email.header import decode_header\n"
                    "for line in open(sys.argv[1], 'rb').read().decode('ascii').splitlines():\n"
                    "    parts = decode_header(line)\n"
                    "    assert len(parts) == 1, parts\n"
                    "    print(parts[0][1], parts[0][0].hex())\n");
  std::string output;
  ASSERT_EQ(runCommand("python3 '" + script + "' '" + dir.file("words") + "'", &output), 0)
      << output;
  const std::string hex = bytesToHex(all);
  // The explicit length 12 is needed because the literal contains zero bytes. It covers six code
  // units of two bytes each, and the last, U+20AC, appears as AC 20.
  EXPECT_EQ(output, "iso-8859-1 " + hex + "\niso-8859-1 " + hex + "\nutf-16le " +
                        bytesToHex(std::string("G\0r\0\xFC\0n\0 \0\xAC\x20", 12)) + "\n");
}

TEST(EncodingMembers, DecodeContentDecodesTheWordsOfOneForm) {
  struct Case {
    std::string content;
    std::string bytes;
  };
  // The first case turns =E9 into one byte and the underscore into a blank, while text outside the
  // word is copied. The second shows that a lower-case form letter is accepted and that several B
  // words are decoded when there is no Q word. Text that only resembles a word passes through
  // unchanged, and empty content gives VT_NULL instead of an empty array.
  const Case cases[] = {
      {"a =?x?Q?h=E9_b?= c", "a h\xE9 b c"},
      {"=?x?b?aGk=?= and =?utf-8?B?eW8=?=", "hi and yo"},
      // Q words first: B words beside them stay as they are.
      {"mixed =?x?q?q?= =?x?B?aGk=?=", "mixed q =?x?B?aGk=?="},
      {"no words at all =? ?=", "no words at all =? ?="},
      {"", "<null>"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.content);
    ComPtr<ITessaryXml> xml = newXml();
    ASSERT_EQ(xml->put_Content(bstr(c.content).get()), S_OK);
    EXPECT_EQ(decodeContentOf(xml.get()), c.bytes);
    // Decoding only reads: its result goes to the out parameter and the content keeps the encoded
    // words.
    EXPECT_EQ(contentOf(xml.get()), c.content);
  }
  // The encoders' words come back as the bytes they were made from.
  ComPtr<ITessaryXml> xml = newXml();
  const std::string bytes = mixedBytes(300);
  ASSERT_EQ(xml->BEncodeContent(bstr(u"x").get(), byteArray(bytes).get()), S_OK);
  EXPECT_EQ(decodeContentOf(xml.get()), bytes);
  ASSERT_EQ(xml->QEncodeContent(bstr(u"x").get(), byteArray(bytes).get()), S_OK);
  EXPECT_EQ(decodeContentOf(xml.get()), bytes);
  EXPECT_EQ(xml->DecodeContent(nullptr), E_POINTER);
}

// Whatever the charset name, empty and null included, DecodeContent reads back the bytes
// that BEncodeContent and QEncodeContent wrote.
TEST(EncodingMembers, EncodedWordsDecodeBackWithAnyCharsetName) {
  const std::string all = [] {
    std::string bytes(256, '\0');
    for (int i = 0; i < 256; ++i)
      bytes[i] = static_cast<char>(i);
    return bytes;
  }();
  const std::string data[] = {"A", "a b_?=", all};
  // The array below stores raw BSTR pointers, so these two owners must outlive the loops. A null
  // BSTR and an allocated empty one are different arguments, and both are tried.
  const Bstr empty(u"");
  const Bstr named(u"utf-8");
  const struct {
    const char* name;
    BSTR charset;
  } charsets[] = {{"null", nullptr}, {"empty", empty.get()}, {"utf-8", named.get()}};
  for (const auto& charset : charsets) {
    for (char form : {'B', 'Q'}) {
      for (const std::string& bytes : data) {
        SCOPED_TRACE(std::string(charset.name) + " " + form + " " + bytesToHex(bytes));
        ComPtr<ITessaryXml> xml = newXml();
        ASSERT_EQ(form == 'B' ? xml->BEncodeContent(charset.charset, byteArray(bytes).get())
                              : xml->QEncodeContent(charset.charset, byteArray(bytes).get()),
                  S_OK);
        EXPECT_EQ(decodeContentOf(xml.get()), bytes) << contentOf(xml.get());
      }
    }
  }
  ComPtr<ITessaryXml> xml = newXml();
  ASSERT_EQ(xml->BEncodeContent(nullptr, byteArray("A").get()), S_OK);
  // A null charset leaves nothing between the first two question marks, yet the word keeps all its
  // delimiters, which is what lets the decoder recognise it. The single byte "A" becomes "QQ==".
  EXPECT_EQ(contentOf(xml.get()), "=??B?QQ==?=");
}

TEST(EncodingMembers, VariantsWhoseBytesCannotBeTakenChangeNothing) {
  // An array of strings holds addresses, not data.
  com::Variant strings;
  // The type tag and the array pointer are set by hand to build a VARIANT that is well formed but
  // whose elements are BSTR pointers.
  strings.get().vt = VT_ARRAY | VT_BSTR;
  strings.get().parray = SafeArrayCreateVector(VT_BSTR, 0, 2);
  struct Case {
    const char* member;
    std::function<HRESULT(ITessaryXml*)> call;
  };
  // The lambdas capture the shared VARIANT by reference, so it must stay alive until the loop has
  // finished. All three members are held to the same message, preceded by their own name in
  // parentheses.
  const Case cases[] = {
      {"QEncodeContent",
       [&](ITessaryXml* x) { return x->QEncodeContent(bstr(u"x").get(), strings.get()); }},
      {"BEncodeContent",
       [&](ITessaryXml* x) { return x->BEncodeContent(bstr(u"x").get(), strings.get()); }},
      {"SetBinaryContent",
       [&](ITessaryXml* x) { return x->SetBinaryContent(0, 0, nullptr, strings.get()); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.member);
    ComPtr<ITessaryXml> xml = newXml();
    ASSERT_EQ(xml->put_Content(bstr(u"kept").get()), S_OK);
    // Clearing first ensures that the description read afterwards comes from this call.
    clearError();
    EXPECT_EQ(c.call(xml.get()), E_FAIL);
    EXPECT_EQ(takeError().description,
              std::string("(") + c.member + ")\nThe bytes of this VARIANT cannot be taken");
    EXPECT_EQ(contentOf(xml.get()), "kept");
  }
}

TEST(EncodingMembers, BinaryContentRoundTripsWithEveryFlagCombination) {
  // The samples are a lone zero byte, a short text and a block long enough to need many Base64
  // lines. None is empty, because zipping refuses empty data.
  const std::string samples[] = {std::string(1, '\0'), "Huewright", mixedBytes(5000)};
  for (const std::string& data : samples) {
    for (LONG zip : {0, 1}) {
      for (LONG encrypt : {0, 1}) {
        SCOPED_TRACE(std::to_string(data.size()) + " bytes, zip " + std::to_string(zip) +
                     ", encrypt " + std::to_string(encrypt));
        ComPtr<ITessaryXml> xml = newXml();
        const Bstr password(u"sw\u00e4tch");
        // The same flags and password must be given again when reading, since the test passes them
        // to both calls. With encrypt at 0 the password is still supplied and must have no effect
        // on the stored form, which the decoding further down confirms.
        ASSERT_EQ(xml->SetBinaryContent(zip, encrypt, password.get(), byteArray(data).get()), S_OK);
        const std::string content = contentOf(xml.get());
        expectBase64Lines(content);
        com::Variant back;
        ASSERT_EQ(xml->GetBinaryContent(zip, encrypt, password.get(), back.out()), S_OK);
        EXPECT_EQ(bytesOf(back.get()), data);
        // A round trip alone would also pass if writer and reader shared a mistake. Unencrypted
        // content is therefore decoded with the test helpers too: Base64 first, then inflate if it
        // was zipped.
        if (!encrypt) {
          const std::string decoded = decodeBase64(content);
          EXPECT_EQ(zip ? zlibInflate(decoded) : decoded, data);
        }
      }
    }
  }
  // The plain form exactly: 72 characters a line, each line and the end marked by CR LF.
  ComPtr<ITessaryXml> xml = newXml();
  ASSERT_EQ(xml->SetBinaryContent(0, 0, nullptr, byteArray(std::string(55, 'a')).get()), S_OK);
  // Of the 55 bytes, 54 fill the first line: 18 groups of three, each "YWFh", make 72 characters.
  // The remaining byte gives "YQ==" on a line of its own.
  std::string expected;
  for (int i = 0; i < 18; ++i)
    expected += "YWFh";
  EXPECT_EQ(contentOf(xml.get()), expected + "\r\nYQ==\r\n");
}

TEST(EncodingMembers, EncryptedBinaryContentIsAes128CbcUnderTheMd5OfThePassword) {
  TempDir dir;
  const std::string password = "sw\xC3\xA4tch"; // the UTF-8 of the password given
  // An MD5 digest has 16 bytes, exactly the length of an AES-128 key, so its 32 hex digits can be
  // handed to openssl as the key without further derivation.
  const std::string key = bytesToHex(openssl(dir, "dgst -md5 -binary", password));
  const std::string data = mixedBytes(1000);
  for (LONG zip : {0, 1}) {
    SCOPED_TRACE(zip);
    ComPtr<ITessaryXml> xml = newXml();
    ASSERT_EQ(xml->SetBinaryContent(zip, 1, bstr(password).get(), byteArray(data).get()), S_OK);
    // Undoing the layers fixes their order: Base64 is the outermost, then the cipher, and
    // compression is innermost. Swapping zip and encrypt in the writer would break the case with
    // zip set to 1.
    const std::string opened =
        openssl(dir, "enc -d -aes-128-cbc -iv 0 -K " + key, decodeBase64(contentOf(xml.get())));
    EXPECT_EQ(zip ? zlibInflate(opened) : opened, data);
  }
}

TEST(EncodingMembers, BinaryContentFailuresKeepTheLogAndTheContent) {
  const std::string packed = zlibDeflate(mixedBytes(5000));
  StringBuffer truncated, notDeflate, sealed;
  // Only half of the compressed bytes are encoded, so the Base64 layer is intact and the failure
  // can come only from the deflate stream ending too early.
  ContentCoding().encodeBase64(packed.data(), static_cast<uint32_t>(packed.size() / 2), truncated);
  // These two bytes are valid Base64 input but no zlib header, whose first byte must have 8 in its
  // low four bits.
  ContentCoding().encodeBase64("\xFF\xFF", 2, notDeflate);
  {
    // The sealed sample comes from the component itself, encrypted under "right", whereas the loop
    // below reads every case with "wrong".
    ComPtr<ITessaryXml> xml = newXml();
    ASSERT_EQ(xml->SetBinaryContent(0, 1, bstr(u"right").get(), byteArray("secret").get()), S_OK);
    sealed.setString(contentOf(xml.get()).c_str());
  }
  struct Case {
    const char* name;
    std::string content;
    LONG unzip, decrypt;
    const char* error;
  };
  const Case cases[] = {
      {"no content", "", 0, 0, "Failed to decode base64 data"},
      {"no Base64 characters", "***", 1, 0, "Failed to decode base64 data"},
      {"not deflate data", notDeflate.getString(), 1, 0, "Failed to unzip data"},
      {"deflate data cut short", truncated.getString(), 1, 0, "Failed to unzip data"},
      {"wrong password", sealed.getString(), 0, 1, "Failed to decrypt data"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ComPtr<ITessaryXml> xml = newXml();
    ComPtr<ITessaryXml> none;
    // This deliberate failure puts an entry into the log before the call under test, so that the
    // later check can see whether it survives.
    EXPECT_EQ(xml->GetChild(0, none.put()), E_FAIL);
    ASSERT_EQ(xml->put_Content(bstr(c.content).get()), S_OK);
    com::Variant data;
    clearError();
    EXPECT_EQ(xml->GetBinaryContent(c.unzip, c.decrypt, bstr(u"wrong").get(), data.out()), E_FAIL);
    EXPECT_EQ(data.type(), VT_EMPTY);
    EXPECT_EQ(takeError().description, std::string("(GetBinaryContent)\n") + c.error);
    // The log was not cleared: the earlier failure is still in it.
    const std::string log = logTextOf(xml.get());
    // The earlier entry must precede the new one. If it had been cleared, its find would return
    // npos, which is not less than any position, and the check would fail.
    EXPECT_LT(log.find("No child at this index"), log.find(c.error)) << log;
    EXPECT_EQ(contentOf(xml.get()), c.content);
  }

  // Zipping needs bytes: the zip object refuses an empty entry.
  ComPtr<ITessaryXml> xml = newXml();
  ASSERT_EQ(xml->put_Content(bstr(u"kept").get()), S_OK);
  clearError();
  EXPECT_EQ(xml->SetBinaryContent(1, 0, nullptr, byteArray("").get()), E_FAIL);
  EXPECT_EQ(takeError().description, "(SetBinaryContent)\nFailed to append data to Zip object");
  EXPECT_EQ(contentOf(xml.get()), "kept");
  EXPECT_EQ(xml->GetBinaryContent(0, 0, nullptr, nullptr), E_POINTER);
}

TEST(EncodingMembers, UpdateAttributeReplacesEveryAttributeOfTheNameAndAppendsIt) {
  struct Case {
    std::u16string name;
    const char16_t* value;
    std::string xml;
  };
  // A name that occurs twice ends up once, at the end of the list, so updating also changes the
  // order: "b" moves behind both "a" attributes. A null value is written as an empty one, and an
  // empty name succeeds without changing anything.
  const Case cases[] = {
      {u"a", u"9", "<n b=\"2\" a=\"9\"></n>\n"},
      {u"c", nullptr, "<n a=\"1\" b=\"2\" a=\"3\" c=\"\"></n>\n"},
      {u"", u"9", "<n a=\"1\" b=\"2\" a=\"3\"></n>\n"},
      {u"b", u"gr\u00fcn", "<n a=\"1\" a=\"3\" b=\"gr\xC3\xBCn\"></n>\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.xml);
    ComPtr<ITessaryXml> xml = newXml();
    load(xml.get(), "<n a=\"1\" b=\"2\" a=\"3\"/>");
    const Bstr name(c.name);
    const Bstr value = c.value ? Bstr(std::u16string_view(c.value)) : Bstr();
    ASSERT_EQ(xml->UpdateAttribute(name.get(), value.get()), S_OK);
    const std::string text = xmlOf(xml.get());
    // Comparing from "<n" onwards ignores whatever the serialised text holds before the element.
    EXPECT_EQ(text.substr(text.find("<n")), c.xml);
  }
}

TEST(EncodingMembers, RemoveFromTreeDetachesTheSubtreeAndLeavesARootAsItIs) {
  ComPtr<ITessaryXml> root = newXml();
  load(root.get(), "<doc><a><b>x</b></a><c/></doc>");
  // The id is kept so that the test can show both that the root stays in its tree and, later, that
  // the detached branch gets another one.
  const LONG treeId = treeIdOf(root.get());
  ASSERT_EQ(root->RemoveFromTree(), S_OK);
  EXPECT_EQ(childTags(root.get()), (std::vector<std::string>{"a", "c"}));
  EXPECT_EQ(treeIdOf(root.get()), treeId);

  ComPtr<ITessaryXml> a;
  ASSERT_EQ(root->GetChild(0, a.put()), S_OK);
  // This object is obtained before the detaching on purpose, to check that an object already
  // standing below the removed node follows it.
  ComPtr<ITessaryXml> b;
  ASSERT_EQ(a->GetChild(0, b.put()), S_OK);
  ASSERT_EQ(a->RemoveFromTree(), S_OK);
  EXPECT_EQ(childTags(root.get()), std::vector<std::string>{"c"});
  ComPtr<ITessaryXml> parent;
  ASSERT_EQ(a->GetParent(parent.put()), S_OK);
  EXPECT_FALSE(parent);
  // The object standing on b moved with it into the new tree.
  EXPECT_NE(treeIdOf(a.get()), treeId);
  EXPECT_EQ(treeIdOf(b.get()), treeIdOf(a.get()));
  EXPECT_EQ(xmlOf(a.get()), "<a><b>x</b>\n</a>\n");
  EXPECT_EQ(contentOf(b.get()), "x");
}

TEST(EncodingMembers, RemoveFromTreeDeletesTheOldTreeWhenNoObjectStandsOnItAnyMore) {
  // The counter is static and shared, so the test compares with a starting value instead of
  // expecting zero.
  const int64_t blocksBefore = NodePool::liveBlocks();
  {
    // Declared outside the inner block, this object outlives the root object and is the only one
    // still standing on the tree when the block ends.
    ComPtr<ITessaryXml> child;
    {
      ComPtr<ITessaryXml> root = newXml();
      load(root.get(), "<doc><a><b>x</b></a><c>y</c><d/></doc>");
      ASSERT_EQ(root->GetChild(0, child.put()), S_OK);
    }
    // The count is taken while the whole tree still exists, as the child object alone keeps it
    // alive. Detaching the child then leaves nothing on the old tree, and its blocks must be
    // released during that very call.
    const int64_t whole = NodePool::liveBlocks();
    ASSERT_EQ(child->RemoveFromTree(), S_OK);
    // doc, c and d went with the old tree; a and b stay.
    EXPECT_LT(NodePool::liveBlocks(), whole);
    EXPECT_EQ(xmlOf(child.get()), "<a><b>x</b>\n</a>\n");
  }
  // Once the child object is gone too, the detached tree must also have returned its blocks.
  EXPECT_EQ(NodePool::liveBlocks(), blocksBefore);
}

} // namespace
} // namespace tessaryxml
