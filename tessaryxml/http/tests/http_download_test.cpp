/*
 * Runs downloadUrl against loopback servers and proxies that the fixture starts for each test. The
 * tests follow one decision: a named proxy gets a single attempt, while without one a failure is
 * tried again with the other connection kind. The useDirect flag shows which attempt came last,
 * the echoed request shows the route it took, and the log text must match exactly.
 */
#include <gtest/gtest.h>

#include <string>

#include "platform/inet/tests/test_servers.h"
#include "tessaryxml/http/tessary_http.h"
#include "tessaryxml/http/tests/http_test_support.h"
#include "tessaryxml/log/logger.h"

namespace tessaryxml {
namespace {

using inet::testing::ProxyEnvironment;
using inet::testing::TestServers;
using testing::bytes;
using testing::viaProxy;

std::string textLog(Logger& log) {
  StringBuffer out;
  log.getTextLog(out);
  return std::string(out.getString(), static_cast<size_t>(out.getSize()));
}

class DownloadUrl : public ::testing::Test {
protected:
  void SetUp() override { ASSERT_TRUE(servers.start(INET_TEST_SERVERS)); }

  std::string proxy(const char* name) const {
    return "127.0.0.1:" + std::to_string(servers.port(name));
  }

  ProxyEnvironment environment;
  TestServers servers;
};

TEST_F(DownloadUrl, NamedProxyCarriesTheRequest) {
  // The blanks and line break around the proxy must be trimmed, or the address could not be used.
  const std::string padded = " \t" + proxy("proxy") + "\r\n";
  for (bool useDirect : {false, true}) {
    SCOPED_TRACE(useDirect);
    Logger log;
    DataBuffer out;
    bool flag = useDirect;
    auto client = downloadUrl(servers.url("plain", "/echo").c_str(), padded.c_str(), "bob",
                              "secret", out, flag, &log);
    ASSERT_TRUE(client);
    EXPECT_TRUE(viaProxy(bytes(out))) << bytes(out);
    EXPECT_NE(bytes(out).find("\nAuthorization: Basic Ym9iOnNlY3JldA==\n"), std::string::npos);
    EXPECT_STREQ(client->statusText(), "200");
    // A named proxy overrides the flag, so either starting value comes back unchanged.
    EXPECT_EQ(flag, useDirect);
    EXPECT_EQ(log.store()->entryCount(), 0);
  }
}

TEST_F(DownloadUrl, FailureThroughANamedProxyIsNotTriedAgain) {
  struct Case {
    const char* proxyName;
    const char* path;
    const char* username;
    const char* password;
    const char* loggedUser; // null: no username item
  };
  // In the first case the proxy works and the server answers with a failure; in the others the
  // proxy itself fails. Empty credentials count as given and log an empty username, but a null
  // password suppresses the username item even though "bob" was passed.
  const Case cases[] = {
      {"proxy", "/missing", "bob", "secret", "bob"},
      {"bad_proxy", "/text", "", "", ""},
      {"bad_proxy", "/text", "bob", nullptr, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.proxyName) + c.path);
    Logger log;
    DataBuffer out;
    bool useDirect = false;
    const std::string url = servers.url("plain", c.path);
    EXPECT_FALSE(downloadUrl(url.c_str(), (" " + proxy(c.proxyName)).c_str(), c.username,
                             c.password, out, useDirect, &log));
    // A second attempt would have turned the flag to true.
    EXPECT_FALSE(useDirect);
    // The proxy is expected without the leading space it was passed with, so the log shows the
    // trimmed form.
    std::string expected = "Failed to download HTML with proxy\r\nurl: " + url +
                           "\r\nproxy: " + proxy(c.proxyName) + "\r\n";
    if (c.loggedUser) expected += std::string("username: ") + c.loggedUser + "\r\n";
    EXPECT_EQ(textLog(log), expected);
  }
}

TEST_F(DownloadUrl, FallsBackToTheOtherConnectionKind) {
  struct Case {
    const char* environmentProxy;
    bool useDirect;
    const char* server;
    bool secondViaProxy;
  };
  const Case cases[] = {
      // The system's proxy fails; going direct works.
      {"bad_proxy", false, "plain", false},
      // Going direct is refused; the system's proxy reaches the server.
      {"proxy", true, "refused", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.environmentProxy);
    ProxyEnvironment local;
    local.useHttpProxy("http://" + proxy(c.environmentProxy));
    Logger log;
    DataBuffer out;
    bool useDirect = c.useDirect;
    auto client =
        downloadUrl(servers.url(c.server, "/echo").c_str(), "", "", "", out, useDirect, &log);
    ASSERT_TRUE(client);
    // The flag flips exactly once, which proves that the second kind made the successful request.
    EXPECT_EQ(useDirect, !c.useDirect);
    const std::string echo = bytes(out);
    EXPECT_EQ(echo.rfind("GET /echo HTTP/1.1\n", 0), 0u) << echo;
    EXPECT_EQ(viaProxy(echo), c.secondViaProxy) << echo;
    // A first failure that the second attempt makes good leaves nothing in the log.
    EXPECT_EQ(log.store()->entryCount(), 0);
  }
}

TEST_F(DownloadUrl, BothKindsFailingIsLogged) {
  const std::string url = servers.url("plain", "/missing");
  Logger log;
  DataBuffer out;
  out.append("mine:", 5);
  bool useDirect = false;
  EXPECT_FALSE(downloadUrl(url.c_str(), nullptr, "", "", out, useDirect, &log));
  EXPECT_TRUE(useDirect);
  EXPECT_EQ(textLog(log), "Failed to download HTML.\r\nurl: " + url + "\r\nusername: \r\n");
  // The second answer replaces the first; the caller's own bytes stay.
  EXPECT_EQ(bytes(out), "mine:not found here");

  // The flag enters as true from the call above and leaves as false, so the fallback also runs
  // from direct to the system's settings. Null credentials and a null log are accepted.
  DataBuffer quiet;
  EXPECT_FALSE(downloadUrl(url.c_str(), "", nullptr, nullptr, quiet, useDirect, nullptr));
  EXPECT_FALSE(useDirect);
}

// A body larger than GetURL can hand back (the largest byte array, 2 GiB less a byte) is
// refused as soon as it is known, said so, and not fetched again with the other connection
// kind.
TEST_F(DownloadUrl, BodyLargerThanTheComponentCanReturnIsRefusedOnce) {
  // The declared length is one byte past the limit of 2147483647.
  const std::string url = servers.url("plain", "/declared/2147483648");
  Logger log;
  DataBuffer out;
  bool useDirect = false;
  EXPECT_FALSE(downloadUrl(url.c_str(), "", "", "", out, useDirect, &log));
  // An unchanged flag shows there was no second attempt, which could only meet the same length
  // again.
  EXPECT_FALSE(useDirect);
  EXPECT_EQ(textLog(log), "The response is larger than the component can return\r\n"
                          "limit: 2147483647\r\nurl: " +
                              url + "\r\n");
  EXPECT_EQ(out.getSize(), 0u);
}

} // namespace
} // namespace tessaryxml
