/*
 * Checks the HTTP client from its helpers up to whole requests. The first tests call the charset,
 * URL and redirect resolution functions directly. The HttpClient tests then send real GETs and
 * posts to loopback servers, whose paths select the kind of response. Many tests run a table of
 * cases through one client, so they also show that a request is not coloured by the one before it.
 * Buffers are often filled beforehand, to prove that responses are appended and that failures take
 * back only their own bytes.
 */
#include "tessaryxml/http/tessary_http.h"

#include <gtest/gtest.h>

#include <limits>
#include <sstream>
#include <string>

#include "platform/inet/testing.h"
#include "platform/inet/tests/test_servers.h"
#include "tessaryxml/http/http_exchange.h"
#include "tessaryxml/http/tests/http_test_support.h"
#include "tessaryxml/log/tests/log_test_support.h"

namespace tessaryxml {
namespace {

using inet::testing::ProxyEnvironment;
using inet::testing::TestServers;
using testing::bytes;
using testing::contains;
using testing::text;

TEST(CharsetOfContentType, TakesWhatFollowsCharsetUpToASemicolon) {
  struct Case {
    const char* contentType;
    const char* charset;
  };
  // The name is taken as it stands, so quotes survive, and "charset=" with nothing after it gives
  // the same empty result as no charset at all. A null content type is allowed.
  const Case cases[] = {
      {"text/xml; CHARSET=iso-8859-1; q=1", "iso-8859-1"},
      {"text/html; charset=utf-8", "utf-8"},
      {"text/html;Charset=windows-1252", "windows-1252"},
      {"application/xml; charset=\"UTF-8\"", "\"UTF-8\""},
      {"text/xml;charset=", ""},
      {"text/plain", ""},
      {"", ""},
      {nullptr, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.contentType ? c.contentType : "(null)");
    // Starting with text in the buffer proves that it is emptied even when no charset is found.
    StringBuffer charset("left over");
    charsetOfContentType(c.contentType, charset);
    EXPECT_EQ(text(charset), c.charset);
  }
}

TEST(HttpTarget, SchemeHttpsOrPort443MeansEncrypted) {
  struct Case {
    const char* url;
    const char* host;
    int port;
    const char* path;
    bool secure;
  };
  // Port 443 makes even an http URL secure. The last two URLs are refused and must leave the
  // target at its empty values.
  const Case cases[] = {
      {"https://example.com/doc.xml", "example.com", 443, "/doc.xml", true},
      // An https URL is never sent in clear text, whatever its port.
      {"https://example.com:8443/doc.xml", "example.com", 8443, "/doc.xml", true},
      {"http://example.com:443/doc.xml", "example.com", 443, "/doc.xml", true},
      {"http://example.com/doc.xml", "example.com", 80, "/doc.xml", false},
      {"http://example.com:8080/a?b=c", "example.com", 8080, "/a?b=c", false},
      {"ftp://example.com/doc.xml", "", 0, "", false},
      {"doc.xml", "", 0, "", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.url);
    HttpTarget target;
    // An empty expected host marks a URL that crackTarget must refuse.
    EXPECT_EQ(crackTarget(c.url, target), *c.host != 0);
    EXPECT_EQ(target.host, c.host);
    EXPECT_EQ(target.port, c.port);
    EXPECT_EQ(target.path, c.path);
    EXPECT_EQ(target.secure, c.secure);
  }
}

TEST(HttpTarget, CredentialsFollowOnlyToTheirOwnServer) {
  struct Case {
    const char* origin;
    const char* next;
    bool credentials;
  };
  // Host, port and encryption all count. The host is compared without regard to case, and a move
  // from clear text to encrypted is allowed when host and port stay the same, as in the third
  // case. The reverse is refused even on the same port.
  const Case cases[] = {
      {"http://h:81/a", "http://h:81/b", true},
      {"http://h:81/a", "http://H:81/b", true},
      {"http://h/a", "https://h:80/b", true},
      {"http://h/a", "http://other/b", false},
      {"http://h:81/a", "http://h:82/a", false},
      {"https://h:8443/a", "http://h:8443/a", false}, // encrypted to clear text
      {"https://h/a", "http://h/a", false},
      {"http://h/a", "relative/path", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.origin) + " -> " + c.next);
    HttpTarget origin, next;
    // The results are ignored on purpose: the relative URL in the last case does not crack, and
    // the target it leaves must receive no credentials.
    crackTarget(c.origin, origin);
    crackTarget(c.next, next);
    EXPECT_EQ(next.mayReceiveCredentialsOf(origin), c.credentials);
  }
}

// The published examples, each resolved as a Location header would be. The fragment of the
// RFC's targets is left out: it is never sent.
TEST(ResolveReference, ResolvesTheRfc3986Examples) {
  std::istringstream lines(testing::testdata("rfc3986_references.txt"));
  std::string line, base;
  int cases = 0;
  while (std::getline(lines, line)) {
    // A comment needs the space after '#', because a reference may itself begin with '#' as a bare
    // fragment.
    if (line.empty() || line.rfind("# ", 0) == 0) continue;
    const size_t tab = line.find('\t');
    ASSERT_NE(tab, std::string::npos) << line;
    const std::string reference = line.substr(0, tab);
    const std::string target = line.substr(tab + 1);
    // This line sets the base for the references after it and is not counted as a case.
    if (reference == "base") {
      base = target;
      continue;
    }
    SCOPED_TRACE(reference);
    // When the target has no '#', find answers npos and substr keeps the whole text.
    EXPECT_EQ(resolveReference(base, reference), target.substr(0, target.find('#')));
    ++cases;
  }
  // The exact count keeps a missing or shortened data file from passing with few or no cases
  // checked.
  EXPECT_EQ(cases, 42);
}

class HttpClient : public ::testing::Test {
protected:
  void SetUp() override { ASSERT_TRUE(servers.start(INET_TEST_SERVERS)); }
  // The CA file is set through a free function and not on a client, so it is reset here to keep
  // one test's choice out of the next.
  void TearDown() override { inet::testing::useCaFile(nullptr); }

  StringBuffer url(const std::string& name, const std::string& path, bool tls = false) {
    return StringBuffer(servers.url(name, path, tls).c_str());
  }

  ProxyEnvironment environment;
  TestServers servers;
};

TEST_F(HttpClient, GetKeepsBodyStatusHeadersAndCharset) {
  struct Case {
    const char* path;
    bool ok;
    const char* status;
    const char* body;
    const char* contentType;
    const char* charset;
  };
  const Case cases[] = {
      {"/xml-charset", true, "200", "<a>x</a>", "text/xml; CHARSET=iso-8859-1; q=1", "iso-8859-1"},
      {"/text", true, "200", "plain body", "text/plain", ""},
      {"/empty", true, "200", "", "", ""},
      // Another status is a failure; its body stays.
      {"/missing", false, "404", "not found here", "text/plain", ""},
  };
  // One client serves all the cases, so the empty charset expected for "/text" also proves that
  // "iso-8859-1" from the request before was cleared.
  auto client = TessaryHttpImpl::newDirectHttp();
  ASSERT_TRUE(client);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    DataBuffer out;
    EXPECT_EQ(client->httpGet(url("plain", c.path), out), c.ok);
    EXPECT_EQ(bytes(out), c.body);
    EXPECT_STREQ(client->statusText(), c.status);
    EXPECT_STREQ(client->contentTypeText(), c.contentType);
    EXPECT_STREQ(client->charsetText(), c.charset);
    const std::string headers = client->headerText();
    // Searching backwards from position 0 can match only at the start, which makes this a test for
    // a prefix. The status line therefore has to come first in the header text.
    EXPECT_EQ(headers.rfind(std::string("HTTP/1.0 ") + c.status + " ", 0), 0u) << headers;
    if (*c.contentType) {
      EXPECT_TRUE(contains(headers, std::string("\nContent-Type: ") + c.contentType + "\n"))
          << headers;
    }
    EXPECT_EQ(headers.back(), '\n');
    EXPECT_EQ(headers.find('\0'), std::string::npos);
  }
}

TEST_F(HttpClient, GetSendsItsAgentAndAcceptLines) {
  auto client = TessaryHttpImpl::newDirectHttp();
  DataBuffer out;
  ASSERT_TRUE(client->httpGet(url("plain", "/echo"), out));
  const std::string echo = bytes(out);
  // The GET passes its own User-Agent line, and that one must reach the server instead of the name
  // the session was opened with.
  EXPECT_EQ(echo.rfind("GET /echo HTTP/1.1\n", 0), 0u) << echo;
  EXPECT_TRUE(
      contains(echo, "\nUser-Agent: Mozilla/4.0 (compatible; MSIE 6.0; Windows NT 5.1; Q312461)\n"))
      << echo;
  EXPECT_TRUE(contains(echo, "\nAccept: */*\n")) << echo;
  EXPECT_FALSE(contains(echo, "Authorization")) << echo;
}

TEST_F(HttpClient, RedirectIsFollowedWithoutItsBody) {
  auto client = TessaryHttpImpl::newDirectHttp();
  DataBuffer out;
  // These bytes stand before the redirect's body, so cutting that body must stop at the size the
  // buffer had when the request began.
  out.append("kept:", 5);
  const std::string target = servers.url("plain", "/xml-charset");
  ASSERT_TRUE(client->httpGet(url("plain", "/redirect?to=" + target), out));
  EXPECT_EQ(bytes(out), "kept:<a>x</a>");
  EXPECT_STREQ(client->statusText(), "200");
  EXPECT_STREQ(client->charsetText(), "iso-8859-1");
}

TEST_F(HttpClient, RedirectsEndAtTheirBound) {
  struct Case {
    const char* path;
    bool ok;
    const char* body;
    const char* status;
  };
  // At "/hops/10" the tenth redirect is still followed and reaches the page. One more is refused,
  // and the "302" that was not followed stays as the status. Its body is dropped before the bound
  // is checked, so the buffer ends empty.
  const Case cases[] = {
      {"/hops/10", true, "arrived", "200"},
      {"/hops/11", false, "", "302"},
      {"/loop", false, "", "302"},
      // A 302 without a target is the answer itself.
      {"/redirect-empty", false, "moved nowhere", "302"},
  };
  // The paths above spell out the bound, so a change of kMaxRedirects has to stop here until the
  // table is changed with it.
  static_assert(TessaryHttpImpl::kMaxRedirects == 10);
  auto client = TessaryHttpImpl::newDirectHttp();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    DataBuffer out;
    EXPECT_EQ(client->httpGet(url("plain", c.path), out), c.ok);
    EXPECT_EQ(bytes(out), c.body);
    EXPECT_STREQ(client->statusText(), c.status);
  }
}

// A Location of any form is resolved against the URL that answered, as a browser does, and
// relative redirects count toward the same bound.
TEST_F(HttpClient, RelativeRedirectsAreResolvedAgainstTheRequest) {
  // Cutting off the scheme leaves host and port, which the case with a leading "//" needs for a
  // Location that names a server but no scheme.
  const std::string port = servers.url("plain", "").substr(std::string("http://").size());
  struct Case {
    std::string location; // percent-encoded for the query that carries it
    const char* body;
  };
  // The third location reads "./text?q=1#part" once decoded. The fourth, "../../a/../text", climbs
  // above the root and must still end at "/text". The last is encoded twice, so that after one
  // decoding its own query still carries an encoded slash.
  const Case cases[] = {
      {"%2Fxml-charset", "<a>x</a>"},
      {"xml-charset", "<a>x</a>"},
      {".%2Ftext%3Fq%3D1%23part", "plain body"},
      {"..%2F..%2Fa%2F..%2Ftext", "plain body"},
      {"%2F%2F" + port + "%2Ftext", "plain body"},
      // The query alone: the same path asked again, now redirected to the text.
      {"%3Fto%3D%252Ftext", "plain body"},
  };
  auto client = TessaryHttpImpl::newDirectHttp();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.location);
    DataBuffer out;
    EXPECT_TRUE(client->httpGet(url("plain", "/redirect?to=" + c.location), out));
    EXPECT_EQ(bytes(out), c.body);
    EXPECT_STREQ(client->statusText(), "200");
  }
  DataBuffer out;
  EXPECT_FALSE(client->httpGet(url("plain", "/relative-loop"), out));
  EXPECT_EQ(bytes(out), "");
  EXPECT_STREQ(client->statusText(), "302");
}

// A body longer than the client's limit fails the GET, declared or not, and is not read to
// its end: a gigabyte stream stops at the first chunk past the limit.
TEST_F(HttpClient, BodyPastTheLimitFails) {
  struct Case {
    const char* path;
    uint64_t limit;
    bool ok;
  };
  // The limit itself is allowed: 100000 bytes pass and 100001 do not, and the 10 bytes of "/text"
  // fit a limit of 10 but not of 9. The last case has a limit of 1048576 bytes.
  const Case cases[] = {
      {"/chunked/100000", 100000, true},
      {"/chunked/100001", 100000, false},
      {"/text", 10, true},
      {"/text", 9, false}, // declared: refused before it is read
      {"/stream/1073741824", 1 << 20, false},
  };
  auto client = TessaryHttpImpl::newDirectHttp();
  EXPECT_EQ(client->bodyLimit(), 0x7FFFFFFFu);
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.path) + " " + std::to_string(c.limit));
    client->setBodyLimit(c.limit);
    DataBuffer out;
    out.append("prior", 5);
    EXPECT_EQ(client->httpGet(url("plain", c.path), out), c.ok);
    // The flag must also fall again: the third case succeeds right after one that set it.
    EXPECT_EQ(client->bodyTooLarge(), !c.ok);
    if (!c.ok) {
      EXPECT_EQ(bytes(out), "prior");
    }
  }
}

TEST_F(HttpClient, QuietGetAlsoWantsADataBlock) {
  auto client = TessaryHttpImpl::newDirectHttp();
  // The same empty 200 response passes httpGet and fails httpGetQuiet, because nothing was ever
  // appended and the buffer has no data block. The status stays "200", so a caller cannot tell
  // this failure by the status.
  DataBuffer empty;
  EXPECT_TRUE(client->httpGet(url("plain", "/empty"), empty));
  DataBuffer quiet;
  EXPECT_FALSE(client->httpGetQuiet(url("plain", "/empty"), quiet));
  EXPECT_STREQ(client->statusText(), "200");
  DataBuffer filled;
  // A block from earlier bytes is enough. The quiet check looks at the buffer and not at what this
  // response added to it.
  filled.append("x", 1);
  EXPECT_TRUE(client->httpGetQuiet(url("plain", "/empty"), filled));
  const std::string target = servers.url("plain", "/text");
  DataBuffer redirected;
  EXPECT_TRUE(client->httpGetQuiet(url("plain", "/redirect?to=" + target), redirected));
  EXPECT_EQ(bytes(redirected), "plain body");
}

TEST_F(HttpClient, CredentialsGoAsAPairAndOnlyToTheirServer) {
  const std::string sameServer = servers.url("plain", "/echo");
  // This reaches the same server and port under another host name. Names are compared as text, so
  // the credentials must stay behind.
  const std::string otherName =
      "http://localhost:" + std::to_string(servers.port("plain")) + "/echo";
  struct Case {
    const char* user;
    const char* password;
    std::string path;
    bool authorized;
  };
  // The first pair is trimmed before use. When either half is empty no Authorization header is
  // sent at all, not one with an empty user or password.
  const Case cases[] = {
      {" bob\t", "secret\r\n", "/echo", true},
      {"bob", "", "/echo", false},
      {"", "secret", "/echo", false},
      {"bob", "secret", "/redirect?to=" + sameServer, true},
      {"bob", "secret", "/redirect?to=" + otherName, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path + " " + c.user);
    auto client = TessaryHttpImpl::newDirectHttp();
    client->setUsername(c.user);
    client->setPassword(c.password);
    DataBuffer out;
    ASSERT_TRUE(client->httpGet(url("plain", c.path), out));
    const std::string echo = bytes(out);
    EXPECT_EQ(contains(echo, "\nAuthorization: Basic Ym9iOnNlY3JldA==\n"), c.authorized) << echo;
    // Looking for the bare word as well makes sure that a request without credentials carries no
    // Authorization header of any form.
    EXPECT_EQ(contains(echo, "Authorization"), c.authorized) << echo;
  }
}

TEST_F(HttpClient, PostsSendTheirHeaderLineAndBodyWhateverTheReply) {
  struct Case {
    bool xml;
    const char* path;
    const char* contentType;
  };
  const Case cases[] = {
      {true, "/echo", "text/xml"},
      {false, "/echo", "application/x-www-form-urlencoded"},
  };
  // The explicit length carries a NUL byte and a byte outside ASCII. A post that measured its body
  // as a C string would stop after the first 11 bytes.
  const StringBuffer body("<doc a=\"1\">\0\xE9</doc>", 18, 0);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.contentType);
    auto client = TessaryHttpImpl::newDirectHttp();
    client->setUsername("bob");
    client->setPassword("secret");
    StringBuffer response("earlier|");
    StringBuffer error("untouched");
    const bool posted = c.xml ? client->httpPostXml(url("plain", c.path), body, response, error)
                              : client->httpPostForm(url("plain", c.path), body, response);
    ASSERT_TRUE(posted);
    EXPECT_EQ(text(error), "untouched");
    const std::string echo = text(response);
    EXPECT_EQ(echo.rfind("earlier|POST /echo HTTP/1.1\n", 0), 0u) << echo;
    EXPECT_TRUE(contains(echo, std::string("\nContent-Type: ") + c.contentType + "\n")) << echo;
    // A post's header line is its Content-Type, so the session's own agent name shows here, unlike
    // in a GET.
    EXPECT_TRUE(contains(echo, "\nUser-Agent: Tessary HTTP\n")) << echo;
    EXPECT_TRUE(contains(echo, "\nAuthorization: Basic Ym9iOnNlY3JldA==\n")) << echo;
    // The echo ends with the request body, and its last 18 bytes must match, NUL included.
    EXPECT_EQ(echo.substr(echo.size() - 18), text(body));
    // The posts leave the GET response's buffers alone.
    EXPECT_STREQ(client->statusText(), "");
  }
  auto client = TessaryHttpImpl::newDirectHttp();
  StringBuffer response;
  StringBuffer error;
  // A 500 reply is still a reply: the post succeeds, the body is kept and no reason is written.
  EXPECT_TRUE(client->httpPostXml(url("plain", "/fail"), StringBuffer("<q/>"), response, error));
  EXPECT_EQ(text(response), "<reply status=\"500\"><q/></reply>");
  EXPECT_TRUE(error.isEmpty());
  EXPECT_TRUE(client->httpPostForm(url("plain", "/fail"), StringBuffer("a=1"), response));
}

TEST_F(HttpClient, PostXmlSaysWhyItFailed) {
  struct Case {
    std::string url;
    const char* proxy; // a named proxy the platform cannot use leaves the client without session
    const char* reason;
  };
  // The reasons follow the stages of an exchange. A URL that does not crack and a client without a
  // session both stop at the connection. A refused connection shows up only when the request is
  // sent, and a reply cut short only when it is read.
  const Case cases[] = {
      {"not a url", nullptr, "Failed to make Internet connection"},
      {"ftp://127.0.0.1/x", nullptr, "Failed to make Internet connection"},
      {servers.url("plain", "/echo"), "socks5://127.0.0.1:1", "Failed to make Internet connection"},
      {servers.url("refused", "/echo"), nullptr, "Failed to send HTTP request"},
      {servers.url("plain", "/no-status"), nullptr, "Failed to send HTTP request"},
      {servers.url("plain", "/truncated"), nullptr, "Failed to read HTTP response"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.url);
    auto client =
        c.proxy ? TessaryHttpImpl::newProxyHttp(c.proxy) : TessaryHttpImpl::newDirectHttp();
    ASSERT_TRUE(client);
    StringBuffer response("before");
    // The reason is appended after this text, while the response must come back as "before", even
    // where part of a reply had already arrived.
    StringBuffer error("x: ");
    EXPECT_FALSE(
        client->httpPostXml(StringBuffer(c.url.c_str()), StringBuffer("<a/>"), response, error));
    EXPECT_EQ(text(error), std::string("x: ") + c.reason);
    EXPECT_EQ(text(response), "before");
    EXPECT_FALSE(client->httpPostForm(StringBuffer(c.url.c_str()), StringBuffer("a"), response));
  }
}

TEST_F(HttpClient, HttpsIsEncryptedOnAnyPortAndItsCertificateChecked) {
  struct Case {
    const char* server;
    bool tlsScheme;
    bool trustTestCa;
    bool ok;
  };
  const Case cases[] = {
      {"tls", true, true, true},
      {"tls", true, false, false},      // unknown certificate authority
      {"tls_other", true, true, false}, // certificate for another name
      {"tls", false, true, false},      // http to a TLS server: plain text is not answered
  };
  // The client is shared on purpose: the second case must fail although the same server was
  // accepted a moment earlier, so trust is judged anew for each request.
  auto client = TessaryHttpImpl::newDirectHttp();
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.server) + (c.tlsScheme ? " https" : " http") +
                 (c.trustTestCa ? " trusted" : " untrusted"));
    inet::testing::useCaFile(c.trustTestCa ? servers.caFile().c_str() : nullptr);
    DataBuffer out;
    EXPECT_EQ(client->httpGet(url(c.server, "/xml-charset", c.tlsScheme), out), c.ok);
    EXPECT_EQ(bytes(out), c.ok ? "<a>x</a>" : "");
    // After the first success the charset has to be empty again, not left over from it.
    EXPECT_STREQ(client->charsetText(), c.ok ? "iso-8859-1" : "");
  }
}

TEST_F(HttpClient, MalformedResponsesFailWithoutTouchingTheBuffer) {
  const char* paths[] = {"/no-status", "/huge-header", "/many-headers", "/truncated",
                         "/declared-huge"};
  auto client = TessaryHttpImpl::newDirectHttp();
  for (const char* path : paths) {
    SCOPED_TRACE(path);
    DataBuffer out;
    out.append("prior", 5);
    EXPECT_FALSE(client->httpGet(url("plain", path), out));
    EXPECT_EQ(bytes(out), "prior");
    // The status is stored only after the whole body was read, so even "/truncated" leaves it
    // empty.
    EXPECT_STREQ(client->statusText(), "");
    EXPECT_STREQ(client->charsetText(), "");
  }
  // Bad header lines alone do not fail the request. The body arrives and no content type is
  // reported.
  DataBuffer out;
  EXPECT_TRUE(client->httpGet(url("plain", "/bad-header-lines"), out));
  EXPECT_EQ(bytes(out), "body");
  EXPECT_STREQ(client->contentTypeText(), "");
}

TEST_F(HttpClient, BodyTooLargeForTheBufferFails) {
  // A buffer that already claims the whole 4 GiB a DataBuffer can hold, so that any byte more
  // is refused before the buffer's memory is touched; its borrowed bytes are never read.
  static const unsigned char one = 'x';
  constexpr uint32_t kFull = std::numeric_limits<uint32_t>::max();
  DataBuffer out;
  // With the size at its maximum, the room for the body works out as 0.
  out.borrow(&one, kFull);
  auto client = TessaryHttpImpl::newDirectHttp();
  const char* paths[] = {"/chunked/300000", "/text"}; // no declared length, 10 bytes declared
  for (const char* path : paths) {
    SCOPED_TRACE(path);
    EXPECT_FALSE(client->httpGet(url("plain", path), out));
    EXPECT_EQ(out.getSize(), kFull);
    // Nothing was appended, so the rollback must not call setLength on the buffer, and it stays
    // borrowed at its full size.
    EXPECT_TRUE(out.isBorrowed());
  }
}

TEST_F(HttpClient, LargeBodyArrivesWhole) {
  auto client = TessaryHttpImpl::newDirectHttp();
  DataBuffer out;
  ASSERT_TRUE(client->httpGet(url("plain", "/chunked/300001"), out));
  ASSERT_EQ(out.getSize(), 300001u);
  // The body repeats every 251 bytes. As 251 is prime, the pattern does not line up with chunk
  // sizes that are powers of two, so a lost, doubled or swapped chunk shows as a wrong byte.
  for (uint32_t i = 0; i < out.getSize(); ++i) {
    // FAIL leaves the test at the first wrong byte, which keeps one shift from reporting up to
    // 300001 failures.
    if (out.data()[i] != i % 251) FAIL() << "byte " << i;
  }
}

} // namespace
} // namespace tessaryxml
