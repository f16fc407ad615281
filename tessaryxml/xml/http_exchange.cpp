/*
 * Runs one HTTP request at a time over WinINet. A URL is first cracked into a target; send then
 * opens a connection and a request for it, and the body and headers are read from that request
 * until close or the next send drops both handles. Without an open request the reading methods
 * fail or answer nothing.
 */
#include "tessaryxml/xml/http_exchange.h"

#include <cstring>
#include <vector>

namespace tessaryxml {
namespace {

constexpr DWORD kConnectFlags = INTERNET_FLAG_NO_CACHE_WRITE;
// RELOAD fetches from the server instead of the cache, and NO_CACHE_WRITE keeps the answer out of
// it.
constexpr DWORD kRequestFlags = INTERNET_FLAG_RELOAD | INTERNET_FLAG_NO_CACHE_WRITE;
constexpr DWORD kQueryArea = 8191;

} // namespace

// Refuses another host or port, and a step from TLS to clear text; a step from clear text to TLS
// on the same port passes. The host comparison is exact and relies on the lower case made by
// crackTarget.
bool HttpTarget::mayReceiveCredentialsOf(const HttpTarget& origin) const {
  return host == origin.host && port == origin.port && (secure || !origin.secure);
}

bool crackTarget(const char* url, HttpTarget& out) {
  out = HttpTarget();
  URL_COMPONENTSA parts{};
  parts.dwStructSize = sizeof parts;
  // A nonzero length with a null pointer asks for a pointer into url instead of a copy. The parts
  // found are not terminated, so they are read by their lengths.
  parts.dwHostNameLength = 1;
  parts.dwUrlPathLength = 1;
  if (!url || !InternetCrackUrlA(url, 0, 0, &parts)) return false;
  // Host names are kept in lower case, so that one server has one name here.
  for (DWORD i = 0; i < parts.dwHostNameLength; ++i) {
    const char c = parts.lpszHostName[i];
    out.host.push_back(c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c);
  }
  out.path.assign(parts.lpszUrlPath, parts.dwUrlPathLength);
  out.port = parts.nPort;
  // Port 443 asks for TLS whatever the scheme; an https URL gets it on any port, so that
  // nothing meant to be encrypted is sent in clear text.
  out.secure = parts.nScheme == INTERNET_SCHEME_HTTPS || parts.nPort == 443;
  return true;
}

// Sent means only that the exchange took place: an HTTP error status is Sent too. Each failure
// after the connection closes what was opened.
HttpExchange::Outcome HttpExchange::send(const HttpTarget& target, const char* verb,
                                         const char* userName, const char* password,
                                         const char* headerLine, const void* body,
                                         uint32_t length) {
  close();
  // A name without a password, or the reverse, counts as no credentials, and both go out empty.
  const bool credentials = userName && *userName && password && *password;
  if (session_ && !target.host.empty()) {
    connection_.reset(InternetConnectA(session_, target.host.c_str(), target.port,
                                       credentials ? userName : "", credentials ? password : "",
                                       INTERNET_SERVICE_HTTP, kConnectFlags, 0));
  }
  if (!connection_) return Outcome::NotConnected;

  const char* acceptTypes[] = {"*/*", nullptr};
  const DWORD flags = kRequestFlags | (target.secure ? INTERNET_FLAG_SECURE : 0);
  request_.reset(HttpOpenRequestA(connection_.get(), verb, target.path.c_str(), nullptr, nullptr,
                                  acceptTypes, flags, 0));
  if (!request_) {
    close();
    return Outcome::NotOpened;
  }
  // A length of -1 lets WinINet measure the zero-terminated header line itself.
  if (!HttpSendRequestA(request_.get(), headerLine, DWORD(-1), length > 0 ? body : nullptr,
                        length)) {
    close();
    return Outcome::NotSent;
  }
  return Outcome::Sent;
}

// room is held only against the declared length; a body that declares none is limited by take
// alone. On false, take may already have received part of the body.
bool HttpExchange::readBody(uint64_t room, const std::function<bool(const char*, uint32_t)>& take) {
  if (!request_) return false;
  // A body declared larger than the caller can hold is refused before it is fetched.
  std::string declared;
  if (query(HTTP_QUERY_CONTENT_LENGTH, declared)) {
    uint64_t length = 0;
    for (char c : declared) {
      // With room 100 and "2500" declared, length goes 2, 25, 250 and the loop stops there,
      // already too large.
      if (c < '0' || c > '9' || length > room) break;
      length = length * 10 + static_cast<uint64_t>(c - '0');
    }
    if (length > room) return false;
  }
  std::vector<char> chunk(kChunkSize);
  for (;;) {
    DWORD got = 0;
    if (!InternetReadFile(request_.get(), chunk.data(), kChunkSize, &got)) return false;
    // A successful read of no bytes marks the end of the body.
    if (got == 0) return true;
    if (!take(chunk.data(), got)) return false;
  }
}

bool HttpExchange::query(DWORD level, std::string& out, const char* name) const {
  out.clear();
  if (!request_) return false;
  char area[kQueryArea] = {};
  // For a custom header, WinINet reads the name from the same buffer that receives the value.
  if (name) std::strncpy(area, name, kQueryArea - 1);
  DWORD length = kQueryArea;
  if (!HttpQueryInfoA(request_.get(), level, area, &length, nullptr)) return false;
  out.assign(area, length);
  return true;
}

std::string HttpExchange::headerLines() const {
  std::string lines;
  if (!request_) return lines;
  DWORD length = 0;
  // This call has no buffer and only reports the size needed.
  HttpQueryInfoA(request_.get(), HTTP_QUERY_RAW_HEADERS, nullptr, &length, nullptr);
  if (length == 0) return lines;
  lines.resize(length);
  if (!HttpQueryInfoA(request_.get(), HTTP_QUERY_RAW_HEADERS, lines.data(), &length, nullptr)) {
    return std::string();
  }
  lines.resize(length);
  // Raw headers come with a 0 after each line.
  for (char& c : lines) {
    if (c == 0) c = '\n';
  }
  return lines;
}

// The request goes first, as it was opened on the connection.
void HttpExchange::close() {
  request_.reset();
  connection_.reset();
}

} // namespace tessaryxml
