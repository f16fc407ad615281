// Compressing and encrypting a node's content or its subtree in place, and undoing it.

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "tessaryxml/base/content_coding.h"
#include "tessaryxml/com/tests/xml_object_test_support.h"
#include "tessaryxml/zip/cipher/tests/crypt_test_support.h"
#include "tessaryxml/zip/inflate/tests/deflate_writer.h"

#if defined(__has_feature)
#define HAS_ADDRESS_SANITIZER __has_feature(address_sanitizer)
#else
#define HAS_ADDRESS_SANITIZER 0
#endif

namespace tessaryxml {
namespace {

using namespace testing;

std::string base64(const std::string& bytes) {
  StringBuffer text;
  ContentCoding().encodeBase64(bytes.data(), static_cast<uint32_t>(bytes.size()), text);
  return text.getString();
}

LONG cdataOf(ITessaryXml* xml) {
  LONG flag = -1;
  EXPECT_EQ(xml->get_Cdata(&flag), S_OK);
  return flag;
}

LONG childCountOf(ITessaryXml* xml) {
  LONG count = -1;
  EXPECT_EQ(xml->get_NumChildren(&count), S_OK);
  return count;
}

const char* const kDocument = "<doc><a x=\"1\" y=\"&lt;&amp;\">text<b>one</b><c/>"
                              "<b k=\"v\">two &amp; more<d>gr\xC3\xBCn</d></b></a><z/></doc>";

TEST(CompressionMembers, CompressedSubtreeIsItsDeflatedTextAndDecompressesToTheSameSubtree) {
  for (bool onRoot : {false, true}) {
    SCOPED_TRACE(onRoot ? "root" : "child");
    ComPtr<ITessaryXml> root = newXml();
    load(root.get(), kDocument);
    ComPtr<ITessaryXml> node = root;
    if (!onRoot) {
      ASSERT_EQ(root->GetChild(0, node.put()), S_OK);
    }
    const std::string before = xmlOf(node.get());
    const std::string whole = xmlOf(root.get());

    ASSERT_EQ(node->CompressSubtree(), S_OK);
    EXPECT_EQ(childCountOf(node.get()), 0);
    EXPECT_EQ(cdataOf(node.get()), 1);
    const std::string content = contentOf(node.get());
    EXPECT_EQ(content.substr(content.size() - 2), "\r\n");
    EXPECT_EQ(zlibInflate(decodeBase64(content)), before);
    EXPECT_EQ(logTextOf(node.get()), "");

    ASSERT_EQ(node->DecompressSubtree(), S_OK);
    // The flag that compressing set stays; without it the subtree reads as it did.
    EXPECT_EQ(cdataOf(node.get()), 1);
    ASSERT_EQ(node->put_Cdata(0), S_OK);
    EXPECT_EQ(xmlOf(node.get()), before);
    EXPECT_EQ(xmlOf(root.get()), whole);
  }
}

TEST(CompressionMembers, ObjectsOnCompressedChildrenKeepTheirSubtrees) {
  ComPtr<ITessaryXml> root = newXml();
  load(root.get(), kDocument);
  ComPtr<ITessaryXml> a, b;
  ASSERT_EQ(root->GetChild(0, a.put()), S_OK);
  ASSERT_EQ(a->GetChild(2, b.put()), S_OK);
  ASSERT_EQ(a->CompressSubtree(), S_OK);
  // b now stands on a tree of its own, whole.
  ComPtr<ITessaryXml> parent;
  ASSERT_EQ(b->GetParent(parent.put()), S_OK);
  EXPECT_FALSE(parent);
  EXPECT_EQ(xmlOf(b.get()), "<b k=\"v\">two &amp; more<d>gr\xC3\xBCn</d>\n</b>\n");
  ASSERT_EQ(a->DecompressSubtree(), S_OK);
  EXPECT_EQ(childTags(a.get()), (std::vector<std::string>{"b", "c", "b"}));
  EXPECT_NE(treeIdOf(b.get()), treeIdOf(a.get()));
}

TEST(CompressionMembers, CompressedNodeContentRoundTripsAndKeepsTheCdataFlag) {
  std::string long_;
  for (int i = 0; i < 400; ++i)
    long_ += "hue " + std::to_string(i) + ", ";
  const std::string contents[] = {"a", "gr\xC3\xBCn & <blue>", long_};
  for (const std::string& text : contents) {
    for (LONG cdata : {0, 1}) {
      SCOPED_TRACE(text.substr(0, 20) + " cdata " + std::to_string(cdata));
      ComPtr<ITessaryXml> xml = newXml();
      ComPtr<ITessaryXml> child = newChild(xml.get(), "kept");
      ASSERT_EQ(xml->put_Content(bstr(text).get()), S_OK);
      ASSERT_EQ(xml->put_Cdata(cdata), S_OK);
      ASSERT_EQ(xml->CompressNode(), S_OK);
      EXPECT_EQ(zlibInflate(decodeBase64(contentOf(xml.get()))), text);
      EXPECT_EQ(cdataOf(xml.get()), cdata);
      ASSERT_EQ(xml->DecompressNode(), S_OK);
      EXPECT_EQ(contentOf(xml.get()), text);
      EXPECT_EQ(cdataOf(xml.get()), cdata);
      EXPECT_EQ(childTags(xml.get()), std::vector<std::string>{"kept"});
    }
  }
}

TEST(CompressionMembers, MembersOnANodeWithoutContentLeaveTheLogAsItWas) {
  ComPtr<ITessaryXml> xml = newXml();
  ComPtr<ITessaryXml> none;
  EXPECT_EQ(xml->GetChild(4, none.put()), E_FAIL);
  const std::string log = logTextOf(xml.get());
  ASSERT_NE(log, "");
  for (int member = 0; member < 6; ++member) {
    SCOPED_TRACE(member);
    HRESULT hr = E_UNEXPECTED;
    switch (member) {
    case 0:
      hr = xml->CompressNode();
      break;
    case 1:
      hr = xml->DecompressNode();
      break;
    case 2:
      hr = xml->DecompressSubtree();
      break;
    case 3:
      hr = xml->EncryptNode(nullptr);
      break;
    case 4:
      hr = xml->DecryptNode(nullptr);
      break;
    case 5:
      hr = xml->DecryptNode(bstr(u"pw").get());
      break;
    }
    EXPECT_EQ(hr, S_OK);
    EXPECT_EQ(logTextOf(xml.get()), log);
    EXPECT_EQ(contentOf(xml.get()), "");
  }
}

TEST(CompressionMembers, UndecodableContentIsLeftAsItIs) {
  const std::string packed = zlibDeflate(std::string(kDocument) + std::string(3000, ' '));
  const std::string cases[] = {
      "*** no Base64 here ***",
      base64("\xFF\xFF"),
      base64(packed.substr(0, packed.size() / 2)), // deflate data cut short
      base64(zlibDeflate("no element in this text")),
  };
  for (const std::string& content : cases) {
    for (bool subtree : {false, true}) {
      SCOPED_TRACE(content.substr(0, 30) + (subtree ? " subtree" : " node"));
      ComPtr<ITessaryXml> xml = newXml();
      ComPtr<ITessaryXml> child = newChild(xml.get(), "kept", "1");
      ASSERT_EQ(xml->put_Content(bstr(content).get()), S_OK);
      // The last case does inflate: DecompressNode takes its bytes.
      const bool inflates = content == cases[3];
      ASSERT_EQ(subtree ? xml->DecompressSubtree() : xml->DecompressNode(), S_OK);
      EXPECT_EQ(contentOf(xml.get()),
                inflates && !subtree ? std::string("no element in this text") : content);
      EXPECT_EQ(tagOf(xml.get()), "unnamed");
      EXPECT_EQ(childTags(xml.get()), std::vector<std::string>{"kept"});
    }
  }
}

// Resident memory now, in bytes.
int64_t residentNow() {
  long pages = 0, resident = 0;
  FILE* statm = std::fopen("/proc/self/statm", "r");
  if (!statm) return -1;
  const int read = std::fscanf(statm, "%ld %ld", &pages, &resident);
  std::fclose(statm);
  return read == 2 ? int64_t{resident} * sysconf(_SC_PAGESIZE) : -1;
}

// Runs the work in a child process and answers how far the child's resident memory rose
// above where it started (the pages it shares with this process), or -1 when the work
// answered false or the child did not end normally.
int64_t peakGrowthOf(const std::function<bool()>& work) {
  const int64_t start = residentNow();
  const pid_t child = fork();
  if (child == 0) _exit(work() ? 0 : 1);
  int status = 0;
  rusage usage{};
  if (child < 0 || wait4(child, &status, 0, &usage) != child) return -1;
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0 || start < 0) return -1;
  return int64_t{usage.ru_maxrss} * 1024 - start;
}

// A gigabyte of zeros in about a megabyte of deflate data: every member that inflates stops
// at the 256 MiB limit, fails with its failure text and the limit, and leaves the content as
// it was; the memory it took on the way stays near the limit.
TEST(CompressionMembers, ContentInflatingPastTheLimitIsRefused) {
  const std::vector<unsigned char> packed = testing_deflate::zlibDeflateZeros(uint64_t{1} << 30);
  const std::string content = base64(std::string(packed.begin(), packed.end()));
  constexpr int64_t kLimit = int64_t{256} << 20;
#if defined(__SANITIZE_ADDRESS__) || HAS_ADDRESS_SANITIZER
  // The sanitizer's allocator copies a buffer on every growth and keeps freed blocks for a
  // while: the old and new buffer and a quarantined one stand side by side.
  constexpr int64_t kAllowedGrowth = 3 * kLimit;
#else
  constexpr int64_t kAllowedGrowth = kLimit + (int64_t{32} << 20);
#endif
  enum Member { Node, Subtree, Binary };
  auto call = [](ITessaryXml* xml, Member member) {
    com::Variant bytes;
    switch (member) {
    case Node:
      return xml->DecompressNode();
    case Subtree:
      return xml->DecompressSubtree();
    case Binary:
      return xml->GetBinaryContent(1, 0, nullptr, bytes.out());
    }
    return E_UNEXPECTED;
  };
  const struct {
    Member member;
    const char* name;
  } cases[] = {
      {Node, "DecompressNode"}, {Subtree, "DecompressSubtree"}, {Binary, "GetBinaryContent"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ComPtr<ITessaryXml> xml = newXml();
    ComPtr<ITessaryXml> child = newChild(xml.get(), "kept", "1");
    ASSERT_EQ(xml->put_Content(bstr(content).get()), S_OK);
    clearError();
    EXPECT_EQ(call(xml.get(), c.member), E_FAIL);
    EXPECT_EQ(takeError().description,
              "(" + std::string(c.name) + ")\nFailed to unzip data\nlimit: 268435456");
    EXPECT_TRUE(contentOf(xml.get()) == content);
    EXPECT_EQ(childTags(xml.get()), std::vector<std::string>{"kept"});
    const int64_t growth = peakGrowthOf([&] { return call(xml.get(), c.member) == E_FAIL; });
    ASSERT_GT(growth, 0);
    EXPECT_LT(growth, kAllowedGrowth);
  }
}

TEST(CompressionMembers, EncryptedNodeIsAes128CbcAndDecryptsOnlyWithItsPassword) {
  TempDir dir;
  const std::string key = bytesToHex(openssl(dir, "dgst -md5 -binary", "sw\xC3\xA4tch"));
  const std::string contents[] = {"a", "sixteen bytes!!!", std::string(1000, 'w')};
  for (const std::string& text : contents) {
    SCOPED_TRACE(text.size());
    ComPtr<ITessaryXml> xml = newXml();
    ASSERT_EQ(xml->put_Content(bstr(text).get()), S_OK);
    ASSERT_EQ(xml->EncryptNode(bstr(u"sw\u00e4tch").get()), S_OK);
    const std::string sealed = contentOf(xml.get());
    EXPECT_EQ(decodeBase64(sealed), openssl(dir, "enc -aes-128-cbc -iv 0 -K " + key, text));

    clearError();
    EXPECT_EQ(xml->DecryptNode(bstr(u"swatch").get()), E_FAIL);
    EXPECT_EQ(takeError().description, "(DecryptNode)\nFailed to decrypt data");
    EXPECT_EQ(contentOf(xml.get()), sealed);

    ASSERT_EQ(xml->DecryptNode(bstr(u"sw\u00e4tch").get()), S_OK);
    EXPECT_EQ(contentOf(xml.get()), text);
  }
}

TEST(CompressionMembers, EncryptionMembersCheckThePasswordOnlyForAContent) {
  ComPtr<ITessaryXml> xml = newXml();
  ASSERT_EQ(xml->put_Content(bstr(u"plain").get()), S_OK);
  for (bool encrypt : {true, false}) {
    SCOPED_TRACE(encrypt);
    clearError();
    EXPECT_EQ(encrypt ? xml->EncryptNode(nullptr) : xml->DecryptNode(nullptr), E_FAIL);
    EXPECT_EQ(takeError().description,
              std::string(encrypt ? "(EncryptNode)" : "(DecryptNode)") + "\nParameter is NULL");
    EXPECT_EQ(contentOf(xml.get()), "plain");
  }
  // Content that is no Base64 at all is not encrypted data: left as it is.
  ASSERT_EQ(xml->put_Content(bstr(u"***").get()), S_OK);
  EXPECT_EQ(xml->DecryptNode(bstr(u"pw").get()), S_OK);
  EXPECT_EQ(contentOf(xml.get()), "***");
}

TEST(CompressionMembers, NodeAndBinaryContentEncryptionTakeTheSameKeyText) {
  // The node members take the password in the ANSI code page, the binary content members as
  // UTF-8: on this system both are UTF-8, so a password outside ASCII is the same key.
  const Bstr password(u"gr\u00fcn\u20ac");
  ComPtr<ITessaryXml> node = newXml();
  ASSERT_EQ(node->put_Content(bstr(u"teal").get()), S_OK);
  ASSERT_EQ(node->EncryptNode(password.get()), S_OK);
  ComPtr<ITessaryXml> binary = newXml();
  ASSERT_EQ(binary->SetBinaryContent(0, 1, password.get(), byteArray("teal").get()), S_OK);
  EXPECT_EQ(contentOf(node.get()), contentOf(binary.get()));
  com::Variant back;
  ASSERT_EQ(binary->GetBinaryContent(0, 1, password.get(), back.out()), S_OK);
  EXPECT_EQ(bytesOf(back.get()), "teal");
}

} // namespace
} // namespace tessaryxml
