/*
 * Carries one HTTP request from URL text to response bytes. A URL is split into a target, send()
 * opens the connection and request for it, and readBody(), query() and headerLines() then work on
 * the request handle that send() left behind; without one they report failure or nothing.
 * Resolving a redirect is pure string work and touches no handle. Each new send() first closes
 * what the previous one opened, so the object can be used again.
 */
#include "tessaryxml/http/http_exchange.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <vector>

namespace tessaryxml {
namespace {

constexpr DWORD kConnectFlags = INTERNET_FLAG_NO_CACHE_WRITE;
// RELOAD asks the server instead of using a cached copy; NO_CACHE_WRITE keeps the response from
// being stored.
constexpr DWORD kRequestFlags = INTERNET_FLAG_RELOAD | INTERNET_FLAG_NO_CACHE_WRITE;
constexpr DWORD kQueryArea = 8191;

} // namespace

// Hosts compare byte by byte, which relies on crackTarget having lowered their case. From http to
// https on the same host and port passes; the reverse does not.
bool HttpTarget::mayReceiveCredentialsOf(const HttpTarget& origin) const {
  return host == origin.host && port == origin.port && (secure || !origin.secure);
}

bool crackTarget(const char* url, HttpTarget& out) {
  out = HttpTarget();
  URL_COMPONENTSA parts{};
  parts.dwStructSize = sizeof parts;
  // A non-zero length with a null pointer asks for a pointer into url itself, so the parts are not
  // null-terminated and must be read by their lengths.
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

namespace {

// A URL cut into the parts reference resolution works on.
struct UrlParts {
  std::string scheme, authority, path, query;
  bool hasScheme = false, hasAuthority = false, hasQuery = false;
};

UrlParts splitUrl(const std::string& url) {
  UrlParts parts;
  // The fragment goes first, so that a "/" or "?" inside it is not taken for a delimiter.
  std::string rest = url.substr(0, url.find('#'));
  // A scheme is a letter, then letters, digits, "+", "-" or ".", then ":".
  size_t i = 0;
  if (!rest.empty() && std::isalpha(static_cast<unsigned char>(rest[0]))) {
    while (i < rest.size() && (std::isalnum(static_cast<unsigned char>(rest[i])) ||
                               rest[i] == '+' || rest[i] == '-' || rest[i] == '.'))
      ++i;
    // In "a/b:c" the scan stops at the slash, so there is no scheme and the text stays a path.
    if (i < rest.size() && rest[i] == ':') {
      parts.hasScheme = true;
      parts.scheme = rest.substr(0, i);
      rest.erase(0, i + 1);
    }
  }
  if (rest.compare(0, 2, "//") == 0) {
    // With no delimiter the search gives npos, and min() makes the authority run to the end, as in
    // "//host".
    const size_t end = std::min(rest.find_first_of("/?", 2), rest.size());
    parts.hasAuthority = true;
    parts.authority = rest.substr(2, end - 2);
    rest.erase(0, end);
  }
  const size_t question = rest.find('?');
  if (question != std::string::npos) {
    // The flag tells an empty query from an absent one, so "/a?" keeps its question mark when put
    // together again.
    parts.hasQuery = true;
    parts.query = rest.substr(question + 1);
    rest.erase(question);
  }
  parts.path = rest;
  return parts;
}

// RFC 3986, section 5.2.4.
std::string removeDotSegments(std::string in) {
  // Each pass shortens the input, so the loop ends. "/a/b/../c" moves "/a" and "/b" out, drops
  // "/b" at "/../", and ends as "/a/c".
  std::string out;
  while (!in.empty()) {
    if (in.compare(0, 3, "../") == 0) {
      in.erase(0, 3);
    } else if (in.compare(0, 2, "./") == 0) {
      in.erase(0, 2);
    } else if (in.compare(0, 3, "/./") == 0) {
      in.erase(0, 2);
    } else if (in == "/.") {
      in = "/";
    } else if (in.compare(0, 4, "/../") == 0 || in == "/..") {
      in = in.size() == 3 ? "/" : in.substr(3);
      // With nothing left to drop the output stays empty, so "/../x" becomes "/x".
      const size_t slash = out.rfind('/');
      out.erase(slash == std::string::npos ? 0 : slash);
    } else if (in == "." || in == "..") {
      in.clear();
    } else {
      // Searching from 1 skips the segment's own leading slash, which moves out with it.
      const size_t next = in.find('/', 1);
      out += in.substr(0, next);
      in.erase(0, next == std::string::npos ? in.size() : next);
    }
  }
  return out;
}

} // namespace

std::string resolveReference(const std::string& base, const std::string& reference) {
  const UrlParts b = splitUrl(base);
  const UrlParts r = splitUrl(reference);
  UrlParts t;
  if (r.hasScheme) {
    t = r;
    t.path = removeDotSegments(r.path);
  } else {
    t.hasScheme = b.hasScheme;
    t.scheme = b.scheme;
    if (r.hasAuthority) {
      t.hasAuthority = true;
      t.authority = r.authority;
      t.path = removeDotSegments(r.path);
      t.hasQuery = r.hasQuery;
      t.query = r.query;
    } else {
      t.hasAuthority = b.hasAuthority;
      t.authority = b.authority;
      if (r.path.empty()) {
        t.path = b.path;
        t.hasQuery = r.hasQuery || b.hasQuery;
        t.query = r.hasQuery ? r.query : b.query;
      } else {
        if (r.path[0] == '/') {
          t.path = removeDotSegments(r.path);
        } else {
          const size_t slash = b.path.rfind('/');
          const std::string merged =
              b.hasAuthority && b.path.empty()
                  ? "/" + r.path
                  : (slash == std::string::npos ? "" : b.path.substr(0, slash + 1)) + r.path;
          t.path = removeDotSegments(merged);
        }
        t.hasQuery = r.hasQuery;
        t.query = r.query;
      }
    }
  }
  std::string out;
  if (t.hasScheme) out += t.scheme + ":";
  if (t.hasAuthority) out += "//" + t.authority;
  out += t.path;
  if (t.hasQuery) out += "?" + t.query;
  return out;
}

HttpExchange::Outcome HttpExchange::send(const HttpTarget& target, const char* verb,
                                         const char* userName, const char* password,
                                         const char* headerLine, const void* body,
                                         uint32_t length) {
  close();
  // If either one is missing or empty, both are sent as empty strings.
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
  // The length -1 tells the call that the header line is null-terminated.
  if (!HttpSendRequestA(request_.get(), headerLine, DWORD(-1), length > 0 ? body : nullptr,
                        length)) {
    close();
    return Outcome::NotSent;
  }
  return Outcome::Sent;
}

HttpExchange::Body HttpExchange::readBody(uint64_t room,
                                          const std::function<bool(const char*, uint32_t)>& take) {
  if (!request_) return Body::Failed;
  // A body declared larger than the caller can hold is refused before it is fetched.
  std::string declared;
  if (query(HTTP_QUERY_CONTENT_LENGTH, declared)) {
    uint64_t length = 0;
    for (char c : declared) {
      // Stopping once the length passes room keeps a long digit string from growing it further:
      // with room 100, "5000" stops at 500, already too large.
      if (c < '0' || c > '9' || length > room) break;
      length = length * 10 + static_cast<uint64_t>(c - '0');
    }
    if (length > room) return Body::TooLarge;
  }
  std::vector<char> chunk(kChunkSize);
  for (;;) {
    DWORD got = 0;
    if (!InternetReadFile(request_.get(), chunk.data(), kChunkSize, &got)) return Body::Failed;
    if (got == 0) return Body::Read;
    // A body without a declared length is stopped as soon as it passes the room.
    if (got > room) return Body::TooLarge;
    // Cannot wrap below zero, because a larger chunk has just been refused.
    room -= got;
    if (!take(chunk.data(), got)) return Body::Failed;
  }
}

bool HttpExchange::query(DWORD level, std::string& out, const char* name) const {
  out.clear();
  if (!request_) return false;
  char area[kQueryArea] = {};
  // The area doubles as input for the header name; copying one byte less than its size keeps the
  // final zero.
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
  // This call only asks for the size, so its result is ignored; a length still at zero means there
  // is nothing to read.
  HttpQueryInfoA(request_.get(), HTTP_QUERY_RAW_HEADERS, nullptr, &length, nullptr);
  if (length == 0) return lines;
  lines.resize(length);
  if (!HttpQueryInfoA(request_.get(), HTTP_QUERY_RAW_HEADERS, lines.data(), &length, nullptr)) {
    return std::string();
  }
  // The second call sets length to what it wrote, which cuts off the spare room for the
  // terminator.
  lines.resize(length);
  for (char& c : lines) {
    if (c == 0) c = '\n';
  }
  return lines;
}

void HttpExchange::close() {
  // The request was opened on the connection, so it is released first.
  request_.reset();
  connection_.reset();
}

} // namespace tessaryxml
