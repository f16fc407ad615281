/*
 * Checks how InternetCrackUrlA splits http and https URLs and what it refuses. Where only the
 * resulting parts matter, a case goes through crack, which asks for pointers into the URL and
 * copies them into a Cracked, so that plain strings and numbers can be compared. The tests for
 * caller buffers, an explicit length and bad arguments fill URL_COMPONENTSA themselves, because
 * crack hides those details. Refusals are judged by the error code too, which is read straight
 * after the failed call.
 */
#include <gtest/gtest.h>

#include <string>

#include "platform/inet/inet.h"

namespace {

struct Cracked {
  std::string scheme, host, user, password, path, extra;
  int schemeNumber = 0;
  int port = 0;
};

// Every part asked for as a pointer into the URL.
bool crack(const std::string& url, Cracked& out, bool withExtra) {
  URL_COMPONENTSA parts{};
  parts.dwStructSize = sizeof parts;
  // A null pointer with a nonzero length asks for a pointer into the URL. The 1 only has to be
  // nonzero: on success it is replaced by the part's real length.
  parts.dwSchemeLength = parts.dwHostNameLength = parts.dwUserNameLength = 1;
  parts.dwPasswordLength = parts.dwUrlPathLength = 1;
  parts.dwExtraInfoLength = withExtra ? 1 : 0;
  if (!InternetCrackUrlA(url.c_str(), 0, 0, &parts)) return false;
  // The pointers lead into the URL, where no terminator follows a part, so the length has to go
  // with them.
  auto text = [](const char* p, DWORD n) { return std::string(p, n); };
  out.scheme = text(parts.lpszScheme, parts.dwSchemeLength);
  out.host = text(parts.lpszHostName, parts.dwHostNameLength);
  out.user = text(parts.lpszUserName, parts.dwUserNameLength);
  out.password = text(parts.lpszPassword, parts.dwPasswordLength);
  out.path = text(parts.lpszUrlPath, parts.dwUrlPathLength);
  // When the extra part was not asked for, its pointer is still null and must not be read.
  if (withExtra) out.extra = text(parts.lpszExtraInfo, parts.dwExtraInfoLength);
  out.schemeNumber = parts.nScheme;
  out.port = parts.nPort;
  return true;
}

TEST(CrackUrl, SplitsHttpAndHttpsUrls) {
  struct Case {
    const char* url;
    int scheme;
    const char* host;
    int port;
    const char* path;
    const char* extra;
  };
  const Case cases[] = {
      {"http://example.com/a/b.xml", INTERNET_SCHEME_HTTP, "example.com", 80, "/a/b.xml", ""},
      {"https://example.com/", INTERNET_SCHEME_HTTPS, "example.com", 443, "/", ""},
      {"HTTPS://Example.COM", INTERNET_SCHEME_HTTPS, "Example.COM", 443, "", ""},
      {"https://host:8443/x", INTERNET_SCHEME_HTTPS, "host", 8443, "/x", ""},
      {"http://host:443/x", INTERNET_SCHEME_HTTP, "host", 443, "/x", ""},
      {"http://host:/x", INTERNET_SCHEME_HTTP, "host", 80, "/x", ""},
      {"http://h/p?q=1&r=2#frag", INTERNET_SCHEME_HTTP, "h", 80, "/p", "?q=1&r=2#frag"},
      {"http://h?q", INTERNET_SCHEME_HTTP, "h", 80, "", "?q"},
      {"http://[::1]:8080/v6", INTERNET_SCHEME_HTTP, "::1", 8080, "/v6", ""},
      {"http://127.0.0.1:65535/", INTERNET_SCHEME_HTTP, "127.0.0.1", 65535, "/", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.url);
    Cracked parts;
    // ASSERT leaves the test here, since the fields compared below mean nothing after a failed
    // split.
    ASSERT_TRUE(crack(c.url, parts, true));
    EXPECT_EQ(parts.schemeNumber, c.scheme);
    EXPECT_EQ(parts.host, c.host);
    EXPECT_EQ(parts.port, c.port);
    EXPECT_EQ(parts.path, c.path);
    EXPECT_EQ(parts.extra, c.extra);
  }
}

TEST(CrackUrl, ExtraInfoStaysInThePathWhenNotAskedFor) {
  Cracked parts;
  ASSERT_TRUE(crack("http://h/p/q.cgi?a=1#top", parts, false));
  EXPECT_EQ(parts.path, "/p/q.cgi?a=1#top");
}

// The last @ ends the user info and the first colon inside it ends the user name, so a password
// may hold colons and a user name may hold an @.
TEST(CrackUrl, UserInfoIsSplitOffTheHost) {
  Cracked parts;
  ASSERT_TRUE(crack("http://bob:s3:cret@h:81/p", parts, true));
  EXPECT_EQ(parts.user, "bob");
  EXPECT_EQ(parts.password, "s3:cret");
  EXPECT_EQ(parts.host, "h");
  EXPECT_EQ(parts.port, 81);
  ASSERT_TRUE(crack("http://a@b@h/", parts, true));
  EXPECT_EQ(parts.user, "a@b");
  EXPECT_EQ(parts.host, "h");
}

// No "://" or a scheme other than http and https gives one error; a bad host, port or character
// gives the other.
TEST(CrackUrl, RefusesWhatIsNoHttpUrl) {
  struct Case {
    const char* url;
    DWORD error;
  };
  const Case cases[] = {
      {"ftp://host/file", ERROR_INTERNET_UNRECOGNIZED_SCHEME},
      {"file:///etc/passwd", ERROR_INTERNET_UNRECOGNIZED_SCHEME},
      {"host/path", ERROR_INTERNET_UNRECOGNIZED_SCHEME},
      {"C:\\data\\file.xml", ERROR_INTERNET_UNRECOGNIZED_SCHEME},
      {"", ERROR_INTERNET_UNRECOGNIZED_SCHEME},
      {"http://", ERROR_INTERNET_INVALID_URL},
      {"http:///path", ERROR_INTERNET_INVALID_URL},
      {"http://host:0/", ERROR_INTERNET_INVALID_URL},
      {"http://host:65536/", ERROR_INTERNET_INVALID_URL},
      {"http://host:80a/", ERROR_INTERNET_INVALID_URL},
      {"http://host:123456/", ERROR_INTERNET_INVALID_URL},
      {"http://ho\tst/", ERROR_INTERNET_INVALID_URL},
      {"http://host/a\r\nX-Injected: 1", ERROR_INTERNET_INVALID_URL},
      {"http://h\xC3\xA9te/", ERROR_INTERNET_INVALID_URL},
      {"http://[::1/", ERROR_INTERNET_INVALID_URL},
      {"http://[::1]x/", ERROR_INTERNET_INVALID_URL},
      {"http://[host]/", ERROR_INTERNET_INVALID_URL},
      {"http://ho%2Fst/", ERROR_INTERNET_INVALID_URL},
      {"http://a b.example/", ERROR_INTERNET_INVALID_URL},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.url);
    Cracked parts;
    EXPECT_FALSE(crack(c.url, parts, true));
    EXPECT_EQ(InternetGetLastError(), c.error);
  }
}

TEST(CrackUrl, CopiesIntoBuffersAndReportsTheSizeNeeded) {
  // "host.name" fills this buffer exactly, 9 characters and the terminator. "/long/path" needs 11
  // bytes and gets 4, so the call fails on the path after the host was already copied.
  char host[10];
  char path[4];
  URL_COMPONENTSA parts{};
  parts.dwStructSize = sizeof parts;
  parts.lpszHostName = host;
  parts.dwHostNameLength = sizeof host;
  parts.lpszUrlPath = path;
  parts.dwUrlPathLength = sizeof path;
  EXPECT_FALSE(InternetCrackUrlA("http://host.name/long/path", 0, 0, &parts));
  EXPECT_EQ(InternetGetLastError(), ERROR_INSUFFICIENT_BUFFER);
  EXPECT_EQ(std::string(host), "host.name");
  EXPECT_EQ(parts.dwHostNameLength, 9u);
  EXPECT_EQ(parts.dwUrlPathLength, 11u);

  // Both lengths were overwritten by the call above and must be set again: the host's 9 would now
  // be one too small, and the path's 11 would claim more than the buffer has.
  parts.dwHostNameLength = sizeof host;
  parts.dwUrlPathLength = sizeof path;
  ASSERT_TRUE(InternetCrackUrlA("http://host.name/ab", 0, 0, &parts));
  EXPECT_EQ(std::string(path), "/ab");
  EXPECT_EQ(parts.dwUrlPathLength, 3u);
}

TEST(CrackUrl, ReadsOnlyTheGivenLength) {
  const std::string text = "http://host/p";
  URL_COMPONENTSA parts{};
  parts.dwStructSize = sizeof parts;
  parts.dwHostNameLength = 1;
  parts.dwUrlPathLength = 1;
  ASSERT_TRUE(InternetCrackUrlA(text.data(), 9, 0, &parts));
  EXPECT_EQ(std::string(parts.lpszHostName, parts.dwHostNameLength), "ho");
  EXPECT_EQ(parts.dwUrlPathLength, 0u);
}

TEST(CrackUrl, RefusesBadArguments) {
  URL_COMPONENTSA parts{};
  parts.dwStructSize = sizeof parts;
  EXPECT_FALSE(InternetCrackUrlA(nullptr, 0, 0, &parts));
  EXPECT_EQ(InternetGetLastError(), ERROR_INVALID_PARAMETER);
  EXPECT_FALSE(InternetCrackUrlA("http://h/", 0, 0, nullptr));
  EXPECT_EQ(InternetGetLastError(), ERROR_INVALID_PARAMETER);
  // The size has to match the structure exactly; any other value is refused before the URL is
  // looked at.
  parts.dwStructSize = 4;
  EXPECT_FALSE(InternetCrackUrlA("http://h/", 0, 0, &parts));
  EXPECT_EQ(InternetGetLastError(), ERROR_INVALID_PARAMETER);
}

} // namespace
