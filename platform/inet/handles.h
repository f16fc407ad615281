#pragma once
// The objects behind the layer's handles, and the per-thread error. Each
// handle copies what it needs of its parent when it is made, so closing a
// session or connection never disturbs a request that is still open.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include <curl/curl.h>

#include "platform/inet/inet.h"

namespace inet {

// What every handle carries down to the requests made under it.
struct Timeouts {
  DWORD connectMs = 60 * 1000;
  // The longest a transfer may go without receiving anything.
  DWORD receiveMs = 5 * 60 * 1000;
};

struct HandleObject {
  enum class Kind { Session, Connection, Request };
  explicit HandleObject(Kind k) : kind(k) {}
  virtual ~HandleObject() = default;
  Kind kind;
  Timeouts timeouts;
};

struct Session : HandleObject {
  Session() : HandleObject(Kind::Session) {}
  std::string agent;
  DWORD accessType = INTERNET_OPEN_TYPE_PRECONFIG;
  std::string proxy;
};

struct Connection : HandleObject {
  explicit Connection(const Session& s)
      : HandleObject(Kind::Connection), agent(s.agent), accessType(s.accessType), proxy(s.proxy) {
    timeouts = s.timeouts;
  }
  std::string agent;
  DWORD accessType;
  std::string proxy;
  std::string host; // an IPv6 literal without its brackets
  INTERNET_PORT port = 0;
  std::string userName;
  std::string password;
};

struct Request : HandleObject {
  explicit Request(const Connection& c) : HandleObject(Kind::Request), server(c) {
    timeouts = c.timeouts;
  }
  ~Request() override;

  Connection server;
  std::string verb;
  std::string target; // the path and query, escaped
  bool secure = false;
  bool http10 = false;
  std::string referrer;
  std::vector<std::string> acceptTypes;

  // The transfer, once sent.
  CURL* easy = nullptr;
  CURLM* multi = nullptr;
  curl_slist* headerList = nullptr;
  std::string body;
  bool sent = false;
  bool headersComplete = false;
  bool finished = false;
  bool headersTooLarge = false;
  CURLcode result = CURLE_OK;
  long status = 0;
  size_t headerBytes = 0;
  std::vector<std::string> headerLines; // of the final response, status line first
  std::string pending;                  // body bytes received and not yet read
  size_t pendingOffset = 0;
};

void setLastError(DWORD code);

// The live object of a handle of the given kind, or null (with the error set).
Session* sessionOf(HINTERNET handle);
Connection* connectionOf(HINTERNET handle);
Request* requestOf(HINTERNET handle);
// Hands a new object out as a handle; null (with the error set) when it is null.
HINTERNET registerHandle(HandleObject* object);

// Equal texts, letters compared without regard to case.
bool equalsNoCase(std::string_view a, std::string_view b);

// A host name or address as a URL may carry it (an IPv6 address without brackets).
bool isValidHost(std::string_view host);

// The CA certificates that verify servers: the system's, unless a test named a file.
std::string caFile();

} // namespace inet
