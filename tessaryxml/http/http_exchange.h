#pragma once

// HttpExchange: one request of the HTTP client over an internet session, from splitting the
// URL to closing the request and its connection: connect, open the request, send it with one
// extra header line and a body, read the response in chunks, query its headers.
//
// TLS is chosen by the URL's scheme or by port 443, and certificates are always verified: an
// https URL never goes out in clear text whatever its port, and no certificate check is
// switched off.

#include <cstdint>
#include <functional>
#include <string>

#include "platform/inet/inet.h"

namespace tessaryxml {

// Where a URL sends its request.
struct HttpTarget {
  std::string host; // in lower case; empty when the URL could not be split
  INTERNET_PORT port = 0;
  std::string path; // with the query
  bool secure = false;

  // Credentials given for one server follow a redirect only to that same server, and never
  // from an encrypted request to a plain one.
  bool mayReceiveCredentialsOf(const HttpTarget& origin) const;
};

// Splits a URL (the port is the scheme's default when it names none); false, with an empty
// host, when it cannot be split.
bool crackTarget(const char* url, HttpTarget& out);

// The URL a Location header names, resolved against the URL of the request that received it
// as a browser resolves it (RFC 3986, section 5.2): a URL with a scheme stays as it is, a
// network path takes the request's scheme, an absolute path its scheme and server, a query
// its path too, and a relative path replaces the last segment of its path. Dot segments are
// removed and a fragment is dropped: it is never sent.
std::string resolveReference(const std::string& base, const std::string& reference);

class HttpExchange {
public:
  enum class Outcome { Sent, NotConnected, NotOpened, NotSent };
  enum class Body { Read, Failed, TooLarge };
  // The bytes asked for in one read.
  static constexpr uint32_t kChunkSize = 8191;

  // A null session makes every request fail at the connection.
  explicit HttpExchange(HINTERNET session) : session_(session) {}

  // Connects, opens the request and sends it. User name and password go out only when both
  // are non-empty.
  Outcome send(const HttpTarget& target, const char* verb, const char* userName,
               const char* password, const char* headerLine, const void* body, uint32_t length);
  // Hands the body to `take` chunk by chunk. TooLarge when the response declares more than
  // `room` bytes, or as soon as it brings more, before the chunk that passes `room` is
  // taken; Failed when a read fails or `take` refuses a chunk.
  Body readBody(uint64_t room, const std::function<bool(const char*, uint32_t)>& take);

  // A header of the response (HTTP_QUERY_* level; the name for HTTP_QUERY_CUSTOM) read into
  // an area of 8191 bytes; false when absent or longer.
  bool query(DWORD level, std::string& out, const char* name = nullptr) const;
  // The status line and header lines, each followed by LF.
  std::string headerLines() const;

  // Closes the request and the connection.
  void close();

private:
  HINTERNET session_;
  inet::Handle connection_;
  inet::Handle request_;
};

} // namespace tessaryxml
