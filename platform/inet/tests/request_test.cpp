/*
 * Drives the HTTP calls of inet.h from session to response body against loopback servers and
 * checks both the results and the error codes. In the Request tests a session usually goes to
 * send(), which cracks the URL, connects, opens and sends, and hands back the open handles for
 * query() and readAll(). The fixture clears the proxy variables and starts the servers before a
 * test body runs, then resets the CA file afterwards. The RequestArguments tests need no servers:
 * they cover arguments and handle states that are refused, and one connection attempt to a port
 * where nobody listens.
 */
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/inet/inet.h"
#include "platform/inet/testing.h"
#include "platform/inet/tests/test_servers.h"

namespace {

using inet::Handle;
using inet::testing::ProxyEnvironment;
using inet::testing::TestServers;

// The agent name given here is the one the echo test looks for in its User-Agent line, so the two
// must change together.
Handle openSession(DWORD access = INTERNET_OPEN_TYPE_DIRECT, const char* proxy = nullptr) {
  return Handle(InternetOpenA("inet test", access, proxy, nullptr, 0));
}

// One request through the handles, sent; `sent` says whether the send worked.
struct Exchange {
  // Members are destroyed in reverse order, so the request handle is closed before the connection
  // it was opened on.
  Handle connection;
  Handle request;
  bool sent = false;
  // Stays 0 when the send worked; otherwise it holds the code read straight after the step that
  // failed.
  DWORD error = 0;
};

// Stops at the first step that fails and records its error before another call can replace it. On
// success the handles stay open inside the result, so the caller can query headers and read the
// body for as long as the Exchange lives.
Exchange send(HINTERNET session, const std::string& url, const char* verb = "GET",
              const std::string& headers = "", const std::string& body = "", const char* user = "",
              const char* password = "") {
  Exchange e;
  URL_COMPONENTSA parts{};
  parts.dwStructSize = sizeof parts;
  // A length of 1 with a null pointer asks for a pointer into the URL. The extra info keeps length
  // 0 and therefore stays in the path: "/echo?a b" arrives as one piece, query included.
  parts.dwHostNameLength = parts.dwUrlPathLength = 1;
  if (!InternetCrackUrlA(url.c_str(), 0, 0, &parts)) {
    e.error = InternetGetLastError();
    return e;
  }
  // The cracked parts point into url and do not end in a NUL at their own end, so they are copied
  // by length before being passed on as C strings.
  const std::string host(parts.lpszHostName, parts.dwHostNameLength);
  const std::string path(parts.lpszUrlPath, parts.dwUrlPathLength);
  e.connection.reset(InternetConnectA(session, host.c_str(), parts.nPort, user, password,
                                      INTERNET_SERVICE_HTTP, 0, 0));
  if (!e.connection) {
    e.error = InternetGetLastError();
    return e;
  }
  const char* accept[] = {"*/*", nullptr};
  // TLS follows from the URL's scheme alone: an http URL aimed at a TLS port is sent in the clear,
  // which one test below relies on.
  const DWORD flags = INTERNET_FLAG_RELOAD | INTERNET_FLAG_NO_CACHE_WRITE |
                      (parts.nScheme == INTERNET_SCHEME_HTTPS ? INTERNET_FLAG_SECURE : 0);
  e.request.reset(
      HttpOpenRequestA(e.connection.get(), verb, path.c_str(), nullptr, nullptr, accept, flags, 0));
  if (!e.request) {
    e.error = InternetGetLastError();
    return e;
  }
  // An empty body is passed as null with length 0, because a GET that carries a body is refused.
  e.sent = HttpSendRequestA(e.request.get(), headers.c_str(), DWORD(headers.size()),
                            body.empty() ? nullptr : body.data(), DWORD(body.size()));
  if (!e.sent) e.error = InternetGetLastError();
  return e;
}

// The whole body in reads of at most `piece` bytes; false when a read fails.
bool readAll(HINTERNET request, std::string& out, DWORD piece = 8191) {
  std::vector<char> buffer(piece);
  for (;;) {
    DWORD got = 0;
    if (!InternetReadFile(request, buffer.data(), piece, &got)) return false;
    // A successful read of zero bytes is the end of the body; a broken transfer has already left
    // through the false return above.
    if (got == 0) return true;
    EXPECT_LE(got, piece);
    out.append(buffer.data(), got);
  }
}

std::string query(HINTERNET request, DWORD level, const std::string& name = "") {
  char buffer[8192] = {};
  // The buffer carries the header name in and the value out. copy() writes no NUL, so the zeroed
  // buffer and the byte held back by the limit terminate the name.
  name.copy(buffer, sizeof buffer - 1);
  DWORD length = sizeof buffer;
  if (!HttpQueryInfoA(request, level, buffer, &length, nullptr)) return "<none>";
  // Built by length because raw headers contain NULs, at which a plain C string would stop.
  return std::string(buffer, length);
}

// The environment member is built first and destroyed last, so the server process starts without
// proxy variables and is stopped before they are put back.
class Request : public ::testing::Test {
protected:
  void SetUp() override { ASSERT_TRUE(servers.start(INET_TEST_SERVERS)); }
  // The CA file is set outside the fixture's own members, so without this reset a test's choice
  // would carry over into the next one.
  void TearDown() override { inet::testing::useCaFile(nullptr); }

  ProxyEnvironment environment;
  TestServers servers;
};

TEST_F(Request, ReadsStatusHeadersAndBody) {
  Handle session = openSession();
  Exchange e = send(session.get(), servers.url("plain", "/text"));
  ASSERT_TRUE(e.sent) << e.error;
  EXPECT_EQ(query(e.request.get(), HTTP_QUERY_STATUS_CODE), "200");
  EXPECT_EQ(query(e.request.get(), HTTP_QUERY_CONTENT_TYPE), "text/plain");
  EXPECT_EQ(query(e.request.get(), HTTP_QUERY_CONTENT_LENGTH), "10");
  const std::string raw = query(e.request.get(), HTTP_QUERY_RAW_HEADERS);
  EXPECT_EQ(raw.rfind("HTTP/1.0 200 OK", 0), 0u) << raw;
  // The explicit length counts both NULs: 1 + 24 + 1 = 26. Without it the string would end at its
  // first character and an empty search would match anything.
  EXPECT_NE(raw.find(std::string("\0Content-Type: text/plain\0", 26)), std::string::npos);
  ASSERT_FALSE(raw.empty());
  // The returned length leaves out only the final NUL, so the last character is the one that ends
  // the last header line.
  EXPECT_EQ(raw.back(), '\0');
  EXPECT_EQ(raw.find('\r'), std::string::npos);
  std::string body;
  // Pieces of 3 bytes force the 10-byte body through at least four reads.
  ASSERT_TRUE(readAll(e.request.get(), body, 3));
  EXPECT_EQ(body, "plain body");
  // Starts at a non-zero value so that the check proves the call wrote 0. Reading again after the
  // end must keep answering success with nothing.
  DWORD got = 7;
  char byte;
  EXPECT_TRUE(InternetReadFile(e.request.get(), &byte, 1, &got));
  EXPECT_EQ(got, 0u);
}

TEST_F(Request, QueriesFindHeadersByNameAndSayWhatSizeTheyNeed) {
  Handle session = openSession();
  Exchange e = send(session.get(), servers.url("plain", "/bad-header-lines"));
  ASSERT_TRUE(e.sent) << e.error;
  HINTERNET request = e.request.get();
  EXPECT_EQ(query(request, HTTP_QUERY_CUSTOM, "x-odd"), "spaced");
  // This header is there with an empty value, so the query succeeds; the missing one on the next
  // line does not.
  EXPECT_EQ(query(request, HTTP_QUERY_CONTENT_TYPE), "");
  EXPECT_EQ(query(request, HTTP_QUERY_LOCATION), "<none>");
  EXPECT_EQ(InternetGetLastError(), ERROR_HTTP_HEADER_NOT_FOUND);
  EXPECT_EQ(query(request, 9999), "<none>");
  EXPECT_EQ(InternetGetLastError(), ERROR_HTTP_INVALID_QUERY_REQUEST);

  // One byte short on purpose: a three-digit status needs 4 bytes with its NUL, and that is the
  // size reported back.
  char small[3];
  DWORD length = sizeof small;
  EXPECT_FALSE(HttpQueryInfoA(request, HTTP_QUERY_STATUS_CODE, small, &length, nullptr));
  EXPECT_EQ(InternetGetLastError(), ERROR_INSUFFICIENT_BUFFER);
  EXPECT_EQ(length, 4u);
  // A null buffer of length 0 only asks for the size, which is one more than the length a
  // successful query returns.
  length = 0;
  EXPECT_FALSE(HttpQueryInfoA(request, HTTP_QUERY_RAW_HEADERS, nullptr, &length, nullptr));
  const std::string raw = query(request, HTTP_QUERY_RAW_HEADERS);
  EXPECT_EQ(length, raw.size() + 1);

  // Every occurrence in turn, then none.
  DWORD index = 0;
  char value[64];
  length = sizeof value;
  std::string("Content-Length").copy(value, sizeof value);
  // "Content-Length" fills positions 0 to 13 and copy() adds no NUL. The length passed with it is
  // the room for the answer, not the length of the name.
  value[14] = 0;
  ASSERT_TRUE(HttpQueryInfoA(request, HTTP_QUERY_CUSTOM, value, &length, &index));
  EXPECT_EQ(std::string(value, length), "4");
  EXPECT_EQ(index, 1u);
  length = sizeof value;
  // The index is now 1, which asks for a second occurrence; the header came once, so the query
  // fails.
  EXPECT_FALSE(HttpQueryInfoA(request, HTTP_QUERY_CONTENT_LENGTH, value, &length, &index));
  EXPECT_EQ(InternetGetLastError(), ERROR_HTTP_HEADER_NOT_FOUND);
}

// The redirect's own status, target and body must all reach the caller, which shows that no second
// request replaced them.
TEST_F(Request, RedirectsAreAnsweredNotFollowed) {
  Handle session = openSession();
  const std::string target = servers.url("plain", "/text");
  Exchange e = send(session.get(), servers.url("plain", "/redirect?to=" + target));
  ASSERT_TRUE(e.sent) << e.error;
  EXPECT_EQ(query(e.request.get(), HTTP_QUERY_STATUS_CODE), "302");
  EXPECT_EQ(query(e.request.get(), HTTP_QUERY_LOCATION), target);
  std::string body;
  ASSERT_TRUE(readAll(e.request.get(), body));
  EXPECT_EQ(body, "moved away");
}

TEST_F(Request, SendsVerbHeaderLinesBodyAndCredentialsOnlyAsAPair) {
  struct Case {
    const char* user;
    const char* password;
    bool authorized;
  };
  const Case cases[] = {{"bob", "secret", true}, {"bob", "", false}, {"", "secret", false}};
  // The length is given because the body holds a NUL: 3 + 1 + 6 + 1 + 4 = 15 bytes. It shows that
  // bodies are sent by length and not as text.
  const std::string body("<a>\0binary\xFF</a>", 15);
  Handle session = openSession();
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.user) + "/" + c.password);
    Exchange e = send(session.get(), servers.url("plain", "/echo"), "POST",
                      "Content-Type: text/xml\r\nX-Extra: one", body, c.user, c.password);
    ASSERT_TRUE(e.sent) << e.error;
    std::string echo;
    ASSERT_TRUE(readAll(e.request.get(), echo));
    EXPECT_EQ(echo.rfind("POST /echo HTTP/1.1\n", 0), 0u) << echo;
    EXPECT_NE(echo.find("\nContent-Type: text/xml\n"), std::string::npos) << echo;
    EXPECT_NE(echo.find("\nX-Extra: one\n"), std::string::npos) << echo;
    EXPECT_NE(echo.find("\nUser-Agent: inet test\n"), std::string::npos) << echo;
    EXPECT_NE(echo.find("\nAccept: */*\n"), std::string::npos) << echo;
    // An Expect header would make the client wait for an interim answer before sending the body.
    EXPECT_EQ(echo.find("Expect:"), std::string::npos) << echo;
    EXPECT_EQ(echo.find("\nAuthorization: Basic Ym9iOnNlY3JldA==\n") != std::string::npos,
              c.authorized)
        << echo;
    // The exact match above would also miss a header with some other value; this one makes sure
    // that half a pair sends no Authorization header at all.
    EXPECT_EQ(echo.find("Authorization") != std::string::npos, c.authorized);
    // Checked first because the unsigned subtraction below would wrap for a shorter echo and
    // substr would throw.
    ASSERT_GE(echo.size(), body.size());
    EXPECT_EQ(echo.substr(echo.size() - body.size()), body);
  }
}

TEST_F(Request, PathIsSentEscaped) {
  Handle session = openSession();
  Exchange e = send(session.get(), servers.url("plain", "/echo?a b\"<x>"));
  ASSERT_TRUE(e.sent) << e.error;
  std::string echo;
  ASSERT_TRUE(readAll(e.request.get(), echo));
  // The space, quote and angle brackets are escaped while the "?" keeps its meaning as the start
  // of the query.
  EXPECT_EQ(echo.rfind("GET /echo?a%20b%22%3Cx%3E HTTP/1.1\n", 0), 0u) << echo;
}

TEST_F(Request, LargeChunkedBodyArrivesWholeInPieces) {
  Handle session = openSession();
  Exchange e = send(session.get(), servers.url("plain", "/chunked/300001"));
  ASSERT_TRUE(e.sent) << e.error;
  std::string body;
  ASSERT_TRUE(readAll(e.request.get(), body));
  ASSERT_EQ(body.size(), 300001u);
  for (size_t i = 0; i < body.size(); ++i) {
    // The expected byte is its offset modulo 251, so offset 251 is 0 again and offset 8191, where
    // a full second read would start, is 159. A misplaced piece therefore shows up even when the
    // total size is right. The cast keeps values above 127 from comparing as negative.
    if (static_cast<unsigned char>(body[i]) != i % 251) FAIL() << "byte " << i;
  }
}

// The rows with a proxy variable set differ only by access type: the preconfigured session must
// use it and the direct one must ignore it. The proxy marks what it forwards with a header, and
// the echo shows whether that header arrived.
TEST_F(Request, EachConnectionKindTakesItsOwnRoute) {
  const std::string proxy = "127.0.0.1:" + std::to_string(servers.port("proxy"));
  struct Case {
    DWORD access;
    const char* namedProxy;
    bool environmentProxy;
    bool viaProxy;
  };
  const Case cases[] = {
      {INTERNET_OPEN_TYPE_PROXY, proxy.c_str(), false, true},
      {INTERNET_OPEN_TYPE_PRECONFIG, nullptr, true, true},
      {INTERNET_OPEN_TYPE_PRECONFIG, nullptr, false, false},
      {INTERNET_OPEN_TYPE_DIRECT, nullptr, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.access) + (c.environmentProxy ? " with" : " without") +
                 " environment proxy");
    // Declared before the session, so the variable stays set through the whole exchange and is
    // removed before the next row.
    ProxyEnvironment local;
    if (c.environmentProxy) local.useHttpProxy("http://" + proxy);
    Handle session = openSession(c.access, c.namedProxy);
    ASSERT_TRUE(session);
    Exchange e = send(session.get(), servers.url("plain", "/echo"));
    ASSERT_TRUE(e.sent) << e.error;
    std::string echo;
    ASSERT_TRUE(readAll(e.request.get(), echo));
    EXPECT_EQ(echo.find("\nX-Test-Proxy: forwarded\n") != std::string::npos, c.viaProxy) << echo;
  }
}

TEST_F(Request, MalformedResponsesFailCleanly) {
  struct Case {
    const char* path;
    bool sent;
    DWORD error; // of the send, or of the read once the bytes that came are read
    const char* bytesRead;
  };
  const Case cases[] = {
      {"/no-status", false, ERROR_HTTP_INVALID_SERVER_RESPONSE, ""},
      {"/huge-header", false, ERROR_HTTP_INVALID_SERVER_RESPONSE, ""},
      {"/many-headers", false, ERROR_HTTP_INVALID_SERVER_RESPONSE, ""},
      {"/truncated", true, ERROR_INTERNET_CONNECTION_ABORTED, "0123456789"},
  };
  Handle session = openSession();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    Exchange e = send(session.get(), servers.url("plain", c.path));
    ASSERT_EQ(e.sent, c.sent);
    std::string body;
    // Here the headers arrived and the send succeeded, so the error shows only while reading and
    // replaces the 0 left by send(). In the other rows the code from the send is kept and the body
    // stays empty.
    if (c.sent) {
      EXPECT_FALSE(readAll(e.request.get(), body));
      e.error = InternetGetLastError();
    }
    EXPECT_EQ(e.error, c.error);
    EXPECT_EQ(body, c.bytesRead);
  }
  Exchange refused = send(session.get(), servers.url("refused", "/"));
  EXPECT_FALSE(refused.sent);
  EXPECT_EQ(refused.error, ERROR_INTERNET_CANNOT_CONNECT);
}

TEST_F(Request, SilentServerTimesOut) {
  Handle session = openSession();
  const DWORD oneSecond = 1000;
  // Set on the session because send() opens the connection and request itself and leaves no moment
  // to set it on them before sending.
  ASSERT_TRUE(InternetSetOptionA(session.get(), INTERNET_OPTION_RECEIVE_TIMEOUT, &oneSecond,
                                 sizeof oneSecond));
  DWORD value = 0, length = sizeof value;
  ASSERT_TRUE(
      InternetQueryOptionA(session.get(), INTERNET_OPTION_RECEIVE_TIMEOUT, &value, &length));
  EXPECT_EQ(value, oneSecond);
  Exchange e = send(session.get(), servers.url("plain", "/silent"));
  EXPECT_FALSE(e.sent);
  EXPECT_EQ(e.error, ERROR_INTERNET_TIMEOUT);

  // A timeout of 0 is refused rather than taken to mean no limit.
  const DWORD never = 0;
  EXPECT_FALSE(
      InternetSetOptionA(session.get(), INTERNET_OPTION_CONNECT_TIMEOUT, &never, sizeof never));
  EXPECT_EQ(InternetGetLastError(), ERROR_INVALID_PARAMETER);
}

TEST_F(Request, CertificatesAreAlwaysVerified) {
  struct Case {
    const char* server;
    bool trustTestCa;
    bool sent;
  };
  const Case cases[] = {
      {"tls", false, false},      // signed by a CA the system does not know
      {"tls", true, true},        // the test CA is trusted
      {"tls_other", true, false}, // trusted CA, certificate for another name
  };
  Handle session = openSession();
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.server) + (c.trustTestCa ? " trusted" : " untrusted"));
    // The CA changes while the session is already open, so the second row succeeds only if the new
    // choice applies to later requests of that session.
    inet::testing::useCaFile(c.trustTestCa ? servers.caFile().c_str() : nullptr);
    Exchange e = send(session.get(), servers.url(c.server, "/text", true));
    ASSERT_EQ(e.sent, c.sent) << e.error;
    if (!c.sent) {
      EXPECT_EQ(e.error, ERROR_INTERNET_SEC_INVALID_CERT);
      continue;
    }
    std::string body;
    ASSERT_TRUE(readAll(e.request.get(), body));
    EXPECT_EQ(body, "plain body");
  }
}

TEST_F(Request, PlainRequestToATlsServerFails) {
  Handle session = openSession();
  // The false makes this an http URL for the TLS server's port. The test asks for some error
  // without fixing which one.
  Exchange e = send(session.get(), servers.url("tls", "/text", false));
  EXPECT_FALSE(e.sent);
  EXPECT_NE(e.error, 0u);
}

TEST_F(Request, SecurityFlagsCannotRelaxCertificateChecks) {
  inet::testing::useCaFile(servers.caFile().c_str());
  Handle session = openSession();
  // The handles are opened by hand because options must be tried between opening and sending, and
  // send() leaves no such gap.
  Handle connection(InternetConnectA(session.get(), "127.0.0.1", INTERNET_PORT(servers.port("tls")),
                                     "", "", INTERNET_SERVICE_HTTP, 0, 0));
  ASSERT_TRUE(connection);
  Handle request(HttpOpenRequestA(connection.get(), "GET", "/text", nullptr, nullptr, nullptr,
                                  INTERNET_FLAG_SECURE, 0));
  ASSERT_TRUE(request);
  DWORD flags = 0, length = sizeof flags;
  ASSERT_TRUE(InternetQueryOptionA(request.get(), INTERNET_OPTION_SECURITY_FLAGS, &flags, &length));
  EXPECT_EQ(flags, SECURITY_FLAG_SECURE);
  const DWORD relaxing[] = {SECURITY_FLAG_IGNORE_REVOCATION, SECURITY_FLAG_IGNORE_UNKNOWN_CA,
                            SECURITY_FLAG_IGNORE_WRONG_USAGE, SECURITY_FLAG_IGNORE_CERT_CN_INVALID,
                            SECURITY_FLAG_IGNORE_CERT_DATE_INVALID};
  for (DWORD add : relaxing) {
    SCOPED_TRACE(add);
    // Keeps the request's own flag and adds one bit, so a refusal can only be due to that bit.
    // Writing the unchanged value back is accepted below.
    const DWORD asked = flags | add;
    EXPECT_FALSE(
        InternetSetOptionA(request.get(), INTERNET_OPTION_SECURITY_FLAGS, &asked, sizeof asked));
    EXPECT_EQ(InternetGetLastError(), ERROR_INTERNET_OPTION_NOT_SETTABLE);
  }
  EXPECT_TRUE(
      InternetSetOptionA(request.get(), INTERNET_OPTION_SECURITY_FLAGS, &flags, sizeof flags));
  // The request must still work after the refused attempts.
  ASSERT_TRUE(HttpSendRequestA(request.get(), nullptr, 0, nullptr, 0));
  EXPECT_EQ(query(request.get(), HTTP_QUERY_STATUS_CODE), "200");
}

TEST(RequestArguments, WhatCannotBeDoneSafelyIsRefusedUpFront) {
  EXPECT_FALSE(
      Handle(InternetOpenA("a", INTERNET_OPEN_TYPE_DIRECT, nullptr, nullptr, INTERNET_FLAG_ASYNC)));
  // 2 is none of the access types that inet.h declares.
  EXPECT_FALSE(Handle(InternetOpenA("a", 2, nullptr, nullptr, 0)));
  EXPECT_FALSE(Handle(InternetOpenA("a", INTERNET_OPEN_TYPE_PROXY, "", nullptr, 0)));
  EXPECT_FALSE(Handle(InternetOpenA("a", INTERNET_OPEN_TYPE_PROXY, "socks5://h:1", nullptr, 0)));
  EXPECT_FALSE(Handle(InternetOpenA("a", INTERNET_OPEN_TYPE_PROXY, "h:1", "<local>", 0)));
  // A line break in the agent name would let it add a header line of its own, so it is refused.
  EXPECT_FALSE(Handle(InternetOpenA("a\r\nX: y", INTERNET_OPEN_TYPE_DIRECT, nullptr, nullptr, 0)));
  EXPECT_EQ(InternetGetLastError(), ERROR_INVALID_PARAMETER);
  EXPECT_TRUE(Handle(InternetOpenA("a", INTERNET_OPEN_TYPE_PROXY, "http://h:1", nullptr, 0)));

  Handle session = openSession();
  // Each entry is more or less than a bare host name: empty, with a path, with a port, with a
  // space, with a line break.
  for (const char* host : {"", "a/b", "h:1", "a b", "h\r\n"}) {
    SCOPED_TRACE(host);
    EXPECT_FALSE(
        Handle(InternetConnectA(session.get(), host, 80, "", "", INTERNET_SERVICE_HTTP, 0, 0)));
    EXPECT_EQ(InternetGetLastError(), ERROR_INVALID_PARAMETER);
  }
  EXPECT_FALSE(Handle(InternetConnectA(session.get(), "h", 80, "", "", 1, 0, 0)));
  // Connecting only records the server, so no one needs to listen on this port for the refusals
  // that follow.
  Handle connection(
      InternetConnectA(session.get(), "127.0.0.1", 9, "", "", INTERNET_SERVICE_HTTP, 0, 0));
  ASSERT_TRUE(connection);
  struct Case {
    const char* verb;
    const char* version;
    DWORD flags;
  };
  const Case refused[] = {
      {"PUT", nullptr, 0},
      {"GET", "HTTP/2", 0},
      {"GET", nullptr, INTERNET_FLAG_SECURE | INTERNET_FLAG_IGNORE_CERT_CN_INVALID},
      {"GET", nullptr, INTERNET_FLAG_SECURE | INTERNET_FLAG_IGNORE_CERT_DATE_INVALID},
  };
  for (const Case& c : refused) {
    SCOPED_TRACE(c.verb);
    EXPECT_FALSE(Handle(
        HttpOpenRequestA(connection.get(), c.verb, "/", c.version, nullptr, nullptr, c.flags, 0)));
    EXPECT_EQ(InternetGetLastError(), ERROR_INVALID_PARAMETER);
  }
  // Header lines that are no header lines, and a body on a GET, are refused before sending.
  const char* badHeaders[] = {"no colon", ": no name", "X: a\rb"};
  for (const char* headers : badHeaders) {
    SCOPED_TRACE(headers);
    // Opened anew in each round because even a send refused for its header lines uses the request
    // up: the second send has acceptable arguments and fails on the handle's state.
    Handle request(
        HttpOpenRequestA(connection.get(), "POST", "/", nullptr, nullptr, nullptr, 0, 0));
    ASSERT_TRUE(request);
    EXPECT_FALSE(HttpSendRequestA(request.get(), headers, DWORD(-1), nullptr, 0));
    EXPECT_EQ(InternetGetLastError(), ERROR_INVALID_PARAMETER);
    // A request has one attempt.
    EXPECT_FALSE(HttpSendRequestA(request.get(), nullptr, 0, nullptr, 0));
    EXPECT_EQ(InternetGetLastError(), ERROR_INTERNET_INCORRECT_HANDLE_STATE);
  }
  Handle get(HttpOpenRequestA(connection.get(), "GET", "/", nullptr, nullptr, nullptr, 0, 0));
  EXPECT_FALSE(HttpSendRequestA(get.get(), nullptr, 0, "x", 1));
  EXPECT_EQ(InternetGetLastError(), ERROR_INVALID_PARAMETER);
}

TEST(RequestArguments, HandlesAreCheckedBeforeUse) {
  // A port bound but not listening: connecting to it is refused.
  const int socketFd = socket(AF_INET, SOCK_STREAM, 0);
  ASSERT_GE(socketFd, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t size = sizeof address;
  ASSERT_EQ(bind(socketFd, reinterpret_cast<sockaddr*>(&address), size), 0);
  // The port was left 0 for the bind, so the system picked a free one; this reads it back. The
  // socket stays open to the end of the test so that the port stays taken.
  ASSERT_EQ(getsockname(socketFd, reinterpret_cast<sockaddr*>(&address), &size), 0);
  const INTERNET_PORT refusedPort = ntohs(address.sin_port);

  Handle session = openSession();
  Handle connection(InternetConnectA(session.get(), "127.0.0.1", refusedPort, "", "",
                                     INTERNET_SERVICE_HTTP, 0, 0));
  Handle request(HttpOpenRequestA(connection.get(), "GET", "/", nullptr, nullptr, nullptr, 0, 0));
  ASSERT_TRUE(request);
  char buffer[16];
  DWORD length = sizeof buffer;
  // Reading and querying need a sent request, so both fail on the handle's state here and not on
  // its type.
  EXPECT_FALSE(InternetReadFile(request.get(), buffer, sizeof buffer, &length));
  EXPECT_EQ(InternetGetLastError(), ERROR_INTERNET_INCORRECT_HANDLE_STATE);
  EXPECT_FALSE(HttpQueryInfoA(request.get(), HTTP_QUERY_STATUS_CODE, buffer, &length, nullptr));
  EXPECT_EQ(InternetGetLastError(), ERROR_INTERNET_INCORRECT_HANDLE_STATE);
  EXPECT_FALSE(HttpSendRequestA(session.get(), nullptr, 0, nullptr, 0));
  EXPECT_EQ(InternetGetLastError(), ERROR_INTERNET_INCORRECT_HANDLE_TYPE);
  EXPECT_FALSE(
      Handle(InternetConnectA(request.get(), "h", 80, "", "", INTERNET_SERVICE_HTTP, 0, 0)));
  EXPECT_EQ(InternetGetLastError(), ERROR_INTERNET_INCORRECT_HANDLE_TYPE);

  // Closing the connection leaves its request usable; a closed handle is refused.
  HINTERNET closed = connection.release();
  EXPECT_TRUE(InternetCloseHandle(closed));
  EXPECT_FALSE(InternetCloseHandle(closed));
  EXPECT_EQ(InternetGetLastError(), ERROR_INVALID_HANDLE);
  // Getting as far as a refused connection shows that the request still knows its server after the
  // connection handle is gone. That failed attempt also counts as its only one, so the next send
  // is refused.
  EXPECT_FALSE(HttpSendRequestA(request.get(), nullptr, 0, nullptr, 0));
  EXPECT_EQ(InternetGetLastError(), ERROR_INTERNET_CANNOT_CONNECT);
  EXPECT_FALSE(HttpSendRequestA(request.get(), nullptr, 0, nullptr, 0));
  EXPECT_EQ(InternetGetLastError(), ERROR_INTERNET_INCORRECT_HANDLE_STATE);
  close(socketFd);
}

} // namespace
