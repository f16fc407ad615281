// HttpPost and GetURL against the loopback test servers, and GetURL of local files.

#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "platform/inet/tests/test_servers.h"
#include "tessaryxml/com/tests/xml_object_test_support.h"
#include "tessaryxml/log/tests/log_test_support.h"

namespace tessaryxml {
namespace {

using namespace testing;
using inet::testing::ProxyEnvironment;
using inet::testing::TestServers;

bool contains(const std::string& all, const std::string& part) {
  return all.find(part) != std::string::npos;
}

class HttpMembers : public ::testing::Test {
protected:
  // A fatal failure in SetUp makes GoogleTest skip the test body, so no test runs against servers
  // that did not start.
  void SetUp() override { ASSERT_TRUE(servers.start(INET_TEST_SERVERS)); }

  // GetURL's answer and, as bytes, what it fetched: "<null>" for no bytes, "<none>" when it
  // answered nothing at all.
  HRESULT getUrl(ITessaryXml* xml, const std::string& url, std::string& bytes,
                 const char16_t* proxy = nullptr, const char16_t* user = nullptr,
                 const char16_t* password = nullptr) {
    com::Variant data;
    // An omitted argument is passed as a null BSTR, not as an empty string, so the tests exercise
    // the call as a client would make it without proxy or credentials.
    const Bstr p = proxy ? Bstr(std::u16string_view(proxy)) : Bstr();
    const Bstr u = user ? Bstr(std::u16string_view(user)) : Bstr();
    const Bstr w = password ? Bstr(std::u16string_view(password)) : Bstr();
    const HRESULT hr = xml->GetURL(bstr(url).get(), p.get(), u.get(), w.get(), data.out());
    // The VARIANT is new for each call, so VT_EMPTY means that no result was stored. VT_NULL is a
    // successful answer with an empty body, and the two must stay distinguishable.
    bytes = data.type() == VT_EMPTY  ? "<none>"
            : data.type() == VT_NULL ? "<null>"
                                     : bytesOf(data.get());
    return hr;
  }

  // Members are constructed in the order of declaration, so this object exists before the servers
  // member and is destroyed after it.
  ProxyEnvironment environment;
  TestServers servers;
};

TEST_F(HttpMembers, PostSendsTheSubtreeAndReadsAnXmlReplyAsANewDocument) {
  ComPtr<ITessaryXml> root = newXml();
  load(root.get(), "<doc><order id=\"7\"><hue>teal</hue></order></doc>");
  ComPtr<ITessaryXml> order;
  ASSERT_EQ(root->GetChild(0, order.put()), S_OK);
  // The server answers a POST to /fail with status 500 and the body inside a reply element:
  // a post does not look at the status.
  ComPtr<ITessaryXml> response;
  // The blank before the address and the tab after it must be ignored for the request to reach the
  // server. Posting from the order node, not the root, lets the echoed reply show that only this
  // subtree is sent.
  ASSERT_EQ(order->HttpPost(bstr(" " + servers.url("plain", "/fail") + "\t").get(), response.put()),
            S_OK);
  ASSERT_TRUE(response);
  EXPECT_EQ(tagOf(response.get()), "reply");
  EXPECT_EQ(xmlOf(response.get()),
            "<reply status=\"500\"><order id=\"7\"><hue>teal</hue>\n</order>\n</reply>\n");
  // The reply has a tree of its own, so it is not attached to the document that was posted.
  EXPECT_NE(treeIdOf(response.get()), treeIdOf(root.get()));
  EXPECT_EQ(logTextOf(order.get()), "");
}

TEST_F(HttpMembers, PostWhoseReplyIsNoXmlOrThatCannotConnectSucceedsWithTheReasonLogged) {
  struct Case {
    std::string url;
    std::string logged;
  };
  // The first server answers, but with text that cannot be parsed, and the log then quotes the
  // body. The second case has no connection at all, and only the start of its message is compared.
  const Case cases[] = {
      {servers.url("plain", "/text"), "Failed to parse response\r\nresponse: plain body\r\n"},
      {servers.url("refused", "/"), "HTTP Post failed: Failed to "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.url);
    ComPtr<ITessaryXml> xml = newXml();
    load(xml.get(), "<colour>red</colour>");
    ComPtr<ITessaryXml> response;
    clearError();
    // S_OK does not mean that there is a reply here. Callers have to test the response for null
    // and read the log, since no error information is set either.
    ASSERT_EQ(xml->HttpPost(bstr(c.url).get(), response.put()), S_OK);
    EXPECT_FALSE(response);
    EXPECT_FALSE(takeError().present);
    const std::string log = logTextOf(xml.get());
    EXPECT_TRUE(contains(log, c.logged)) << log;
  }
}

TEST_F(HttpMembers, PostRefusesMissingArguments) {
  ComPtr<ITessaryXml> xml = newXml();
  ComPtr<ITessaryXml> response;
  // The table holds raw BSTRs detached from their owners, so the loop has to free them;
  // SysFreeString accepts the null one. An address of white space only is not null, but is empty
  // once trimmed, and so gets a message of its own.
  const struct {
    BSTR url;
    ITessaryXml** out;
    const char* error;
  } cases[] = {
      {nullptr, response.put(), "(HttpPost)\nURL or response parameter is null"},
      {bstr(servers.url("plain", "/fail")).detach(), nullptr,
       "(HttpPost)\nURL or response parameter is null"},
      {bstr(u" \r\n ").detach(), response.put(), "(HttpPost)\nURL parameter is empty"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.error);
    clearError();
    EXPECT_EQ(xml->HttpPost(c.url, c.out), E_FAIL);
    EXPECT_EQ(takeError().description, c.error);
    EXPECT_FALSE(response);
    SysFreeString(c.url);
  }
}

TEST_F(HttpMembers, GetUrlFetchesDirectlyThroughANamedProxyAndWithCredentials) {
  ComPtr<ITessaryXml> xml = newXml();
  std::string bytes;
  ASSERT_EQ(getUrl(xml.get(), servers.url("plain", "/text"), bytes), S_OK);
  EXPECT_EQ(bytes, "plain body");
  // An empty body is a success and is reported as VT_NULL, unlike the missing page in the next
  // test.
  ASSERT_EQ(getUrl(xml.get(), servers.url("plain", "/empty"), bytes), S_OK);
  EXPECT_EQ(bytes, "<null>");

  const std::string proxy = "127.0.0.1:" + std::to_string(servers.port("proxy"));
  ASSERT_EQ(getUrl(xml.get(), servers.url("plain", "/echo"), bytes, com::toUtf16(proxy).c_str(),
                   u"bob", u"secret"),
            S_OK);
  // The echoed request proves both points: the first header shows that it went through the proxy,
  // the second that the credentials were sent. Basic credentials are the user name, a colon and
  // the password in Base64, so "bob" opens the value as "Ym9i".
  EXPECT_TRUE(contains(bytes, "\nX-Test-Proxy: forwarded\n")) << bytes;
  EXPECT_TRUE(contains(bytes, "\nAuthorization: Basic Ym9iOnNlY3JldA==\n")) << bytes;
}

TEST_F(HttpMembers, GetUrlThatNeitherDownloadsNorNamesAFileFails) {
  ComPtr<ITessaryXml> xml = newXml();
  std::string bytes;
  clearError();
  const std::string url = servers.url("plain", "/missing");
  EXPECT_EQ(getUrl(xml.get(), url, bytes), E_FAIL);
  EXPECT_EQ(bytes, "<none>");
  const std::string description = takeError().description;
  EXPECT_TRUE(contains(description, "Failed to download HTML.\nurl: " + url)) << description;
  // The expected text is 36 characters long, so this compares the very end of the description: the
  // reason for the failed download comes first and the failure of the last attempt closes it.
  EXPECT_EQ(description.substr(description.size() - 36), "Failed to create Tessary HTTP object");
}

// A relative Location is followed as a browser would; a body larger than a byte array can
// hold is refused at once with the reason, and not fetched a second time.
TEST_F(HttpMembers, GetUrlFollowsRelativeRedirectsAndRefusesWhatItCannotReturn) {
  ComPtr<ITessaryXml> xml = newXml();
  std::string bytes;
  // The escaped target is "../text", which resolved against /redirect gives /text, so the body
  // must be the same as when that page is fetched directly.
  ASSERT_EQ(getUrl(xml.get(), servers.url("plain", "/redirect?to=..%2Ftext"), bytes), S_OK);
  EXPECT_EQ(bytes, "plain body");

  clearError();
  // The declared size is 2^31, one byte more than the limit of 2147483647 named in the message,
  // which makes this the smallest length that must be refused.
  const std::string url = servers.url("plain", "/declared/2147483648");
  EXPECT_EQ(getUrl(xml.get(), url, bytes), E_FAIL);
  EXPECT_EQ(bytes, "<none>");
  const std::string description = takeError().description;
  EXPECT_TRUE(contains(description, "The response is larger than the component can return\n"
                                    "limit: 2147483647\nurl: " +
                                        url))
      << description;
  // The general download message would appear if the call had gone on to another attempt, so its
  // absence shows that the refusal was final.
  EXPECT_FALSE(contains(description, "Failed to download HTML.")) << description;
}

TEST(GetUrlOfFiles, LocalFilesAreReadWithoutTheNetwork) {
  TempDir dir;
  // The length is given because the data contains a zero byte. That byte and the final 0xFF, which
  // is not valid UTF-8, show that the file comes back as raw bytes without conversion.
  const std::string bytes("gr\xC3\xBCn\0\xFF", 7);
  // The temporary stream is destroyed at the end of this statement, which flushes and closes the
  // file before GetURL opens it.
  std::ofstream(dir.file("page.htm"), std::ios::binary) << bytes;
  ComPtr<ITessaryXml> xml = newXml();
  com::Variant data;
  ASSERT_EQ(xml->GetURL(bstr(dir.file("page.htm")).get(), nullptr, nullptr, nullptr, data.out()),
            S_OK);
  EXPECT_EQ(bytesOf(data.get()), bytes);

  clearError();
  const std::string missing = dir.file("gone.htm");
  // The same VARIANT still held the bytes of the first call, so finding it VT_EMPTY afterwards
  // shows that a failure leaves no earlier result behind.
  EXPECT_EQ(xml->GetURL(bstr(missing).get(), nullptr, nullptr, nullptr, data.out()), E_FAIL);
  EXPECT_EQ(data.type(), VT_EMPTY);
  const std::string description = takeError().description;
  EXPECT_TRUE(contains(description, "Failed to load HTML file.\nfilename: " + missing))
      << description;
  // Nothing was tried over the network for it.
  EXPECT_FALSE(contains(description, "download")) << description;
  EXPECT_EQ(xml->GetURL(bstr(missing).get(), nullptr, nullptr, nullptr, nullptr), E_POINTER);
}

} // namespace
} // namespace tessaryxml
