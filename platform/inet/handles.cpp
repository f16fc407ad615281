// Sessions, connections and requests as handles: making them, checking what
// they are asked for before anything goes over the network, their options, and
// closing them. A handle is the address of its object, known to a set of live
// handles so that a closed or made-up handle is refused instead of followed.

#include <cstring>
#include <mutex>
#include <new>
#include <string_view>
#include <unordered_set>

#include "platform/inet/handles.h"
#include "platform/inet/testing.h"

namespace inet {
namespace {

// Each thread sees only its own last error. The functions here set it when they fail and leave it
// alone when they succeed, so it means something only right after a failure.
thread_local DWORD lastError = 0;

// Guards both the pointer below and the set it points to, which registerHandle creates on first
// use.
std::mutex liveMutex;
std::unordered_set<HandleObject*>* liveHandles = nullptr;

std::mutex caMutex;
std::string testCaFile;

// Tests the address for membership in the set before anything reads through it, so an unknown
// handle is never dereferenced. Null takes the same path to ERROR_INVALID_HANDLE. The lock covers
// the set, not later use of the object.
HandleObject* lookup(HINTERNET handle) {
  auto* object = static_cast<HandleObject*>(handle);
  {
    std::lock_guard<std::mutex> lock(liveMutex);
    if (object && liveHandles && liveHandles->count(object)) return object;
  }
  setLastError(ERROR_INVALID_HANDLE);
  return nullptr;
}

// The static_cast is valid only because every derived constructor passes the Kind that matches its
// class; a new handle class needs its own Kind. An unknown handle and a live handle of the wrong
// kind leave different errors.
template <class T> T* lookupKind(HINTERNET handle, HandleObject::Kind kind) {
  HandleObject* object = lookup(handle);
  if (!object) return nullptr;
  if (object->kind != kind) {
    setLastError(ERROR_INTERNET_INCORRECT_HANDLE_TYPE);
    return nullptr;
  }
  return static_cast<T*>(object);
}

// Texts that end up in request lines or headers may hold no line breaks or
// other control characters.
bool isPlainText(std::string_view text) {
  for (char c : text) {
    // Where char is signed, a byte such as 0xC3 is negative and would count as below 0x20; the
    // cast lets bytes from 0x80 up through.
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) return false;
  }
  return true;
}

bool isUsableProxy(std::string_view proxy) {
  if (proxy.empty() || !isPlainText(proxy) || proxy.find(' ') != std::string_view::npos) {
    return false;
  }
  // An http proxy only, given as host:port or as an http URL.
  const size_t scheme = proxy.find("://");
  return scheme == std::string_view::npos || proxy.substr(0, scheme) == "http";
}

// The request target as it goes on the wire: rooted, with the characters that
// may not stand in a request line escaped.
std::string escapeTarget(std::string_view object) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string out;
  // An empty object becomes "/", and "index.html" becomes "/index.html".
  if (object.empty() || object.front() != '/') out.push_back('/');
  for (char c : object) {
    const auto byte = static_cast<unsigned char>(c);
    // The percent sign is not in the list, so escapes the caller already made survive: "/a b%20c"
    // becomes "/a%20b%20c". The range test comes first, which keeps a zero byte away from strchr,
    // where it would match the terminator.
    if (byte <= 0x20 || byte >= 0x7F || std::strchr("\"<>\\^`{|}", c)) {
      out.push_back('%');
      out.push_back(kHex[byte >> 4]);
      out.push_back(kHex[byte & 15]);
    } else {
      out.push_back(c);
    }
  }
  return out;
}

bool readDword(const void* buffer, DWORD length, DWORD& value) {
  if (!buffer || length != sizeof(DWORD)) {
    setLastError(ERROR_INVALID_PARAMETER);
    return false;
  }
  // Copied bytewise because the caller's buffer need not be aligned for a DWORD.
  std::memcpy(&value, buffer, sizeof value);
  return true;
}

// A null or short buffer is answered with the needed size in *length, so a caller can ask for the
// size first and call again. On success *length is the number of bytes written.
BOOL writeDword(void* buffer, DWORD* length, DWORD value) {
  if (!length) {
    setLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  if (!buffer || *length < sizeof(DWORD)) {
    *length = sizeof(DWORD);
    setLastError(ERROR_INSUFFICIENT_BUFFER);
    return FALSE;
  }
  std::memcpy(buffer, &value, sizeof value);
  *length = sizeof(DWORD);
  return TRUE;
}

// Both what a query reports and the mask of flags that InternetSetOptionA accepts.
DWORD securityFlagsOf(const Request& request) {
  return request.secure ? SECURITY_FLAG_SECURE : 0;
}

} // namespace

void setLastError(DWORD code) {
  lastError = code;
}

Session* sessionOf(HINTERNET handle) {
  return lookupKind<Session>(handle, HandleObject::Kind::Session);
}

Connection* connectionOf(HINTERNET handle) {
  return lookupKind<Connection>(handle, HandleObject::Kind::Connection);
}

Request* requestOf(HINTERNET handle) {
  return lookupKind<Request>(handle, HandleObject::Kind::Request);
}

// Takes ownership of the object even on failure: if the set cannot grow, the object is deleted
// here, so callers must not delete it after a null return. The pointer goes out as a
// HandleObject*, the same type lookup casts back to.
HINTERNET registerHandle(HandleObject* object) {
  if (!object) {
    setLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  try {
    std::lock_guard<std::mutex> lock(liveMutex);
    if (!liveHandles) liveHandles = new std::unordered_set<HandleObject*>();
    liveHandles->insert(object);
  } catch (const std::bad_alloc&) {
    delete object;
    setLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  return object;
}

std::string caFile() {
  // The string is copied out under the lock, so a later useCaFile cannot change it in the caller's
  // hands.
  std::lock_guard<std::mutex> lock(caMutex);
  return testCaFile;
}

void testing::useCaFile(const char* path) {
  std::lock_guard<std::mutex> lock(caMutex);
  testCaFile = path ? path : "";
}

} // namespace inet

using inet::setLastError;

extern "C" DWORD InternetGetLastError(void) {
  return inet::lastError;
}

extern "C" HINTERNET InternetOpenA(const char* agent, DWORD accessType, const char* proxy,
                                   const char* proxyBypass, DWORD flags) {
  const std::string_view agentText = agent ? agent : "";
  const std::string_view proxyText = proxy ? proxy : "";
  const bool knownType = accessType == INTERNET_OPEN_TYPE_PRECONFIG ||
                         accessType == INTERNET_OPEN_TYPE_DIRECT ||
                         accessType == INTERNET_OPEN_TYPE_PROXY;
  // The proxy text is checked only for the proxy access type; with the other types it is ignored
  // and not stored. A bypass list is refused unless null or empty.
  if (!knownType || (flags & INTERNET_FLAG_ASYNC) || !inet::isPlainText(agentText) ||
      (proxyBypass && *proxyBypass) ||
      (accessType == INTERNET_OPEN_TYPE_PROXY && !inet::isUsableProxy(proxyText))) {
    setLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  // Allocation failures become an error code here, as no exception should cross the C interface.
  try {
    auto* session = new inet::Session();
    session->agent = agentText;
    session->accessType = accessType;
    if (accessType == INTERNET_OPEN_TYPE_PROXY) session->proxy = proxyText;
    return inet::registerHandle(session);
  } catch (const std::bad_alloc&) {
    setLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
}

extern "C" HINTERNET InternetConnectA(HINTERNET session, const char* host, INTERNET_PORT port,
                                      const char* userName, const char* password, DWORD service,
                                      DWORD, DWORD_PTR) {
  // The handle is checked before the other arguments, so a bad handle is the error reported even
  // when the host is bad too.
  const inet::Session* owner = inet::sessionOf(session);
  if (!owner) return nullptr;
  const std::string_view user = userName ? userName : "";
  const std::string_view secret = password ? password : "";
  if (!host || !inet::isValidHost(host) || service != INTERNET_SERVICE_HTTP) {
    setLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  try {
    // Agent, proxy and timeouts are copied from the session now; options set on the session later
    // reach only connections made after that.
    auto* connection = new inet::Connection(*owner);
    connection->host = host;
    // May still be INTERNET_DEFAULT_PORT; HttpOpenRequestA settles it, once it is known whether
    // the request is secure.
    connection->port = port;
    // Credentials go out only as a pair.
    if (!user.empty() && !secret.empty()) {
      connection->userName = user;
      connection->password = secret;
    }
    return inet::registerHandle(connection);
  } catch (const std::bad_alloc&) {
    setLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
}

// Builds and checks a request without sending anything. A null verb means GET, a null version
// HTTP/1.1 and a null referrer none.
extern "C" HINTERNET HttpOpenRequestA(HINTERNET connection, const char* verb,
                                      const char* objectName, const char* version,
                                      const char* referrer, const char** acceptTypes, DWORD flags,
                                      DWORD_PTR) {
  const inet::Connection* owner = inet::connectionOf(connection);
  if (!owner) return nullptr;
  const std::string_view verbText = verb ? verb : "GET";
  const std::string_view versionText = version ? version : "HTTP/1.1";
  const std::string_view referrerText = referrer ? referrer : "";
  const bool relaxesCertificates =
      flags & (INTERNET_FLAG_IGNORE_CERT_CN_INVALID | INTERNET_FLAG_IGNORE_CERT_DATE_INVALID);
  // Verb and version are compared exactly, so "get" is refused.
  if ((verbText != "GET" && verbText != "POST") ||
      (versionText != "HTTP/1.1" && versionText != "HTTP/1.0") ||
      !inet::isPlainText(referrerText) || relaxesCertificates) {
    setLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  try {
    auto* request = new inet::Request(*owner);
    request->verb = verbText;
    // Needs no isPlainText check, since control characters are escaped: a line feed goes out as
    // %0A.
    request->target = inet::escapeTarget(objectName ? objectName : "");
    request->secure = (flags & INTERNET_FLAG_SECURE) != 0;
    request->http10 = versionText == "HTTP/1.0";
    request->referrer = referrerText;
    // The list ends at a null entry, and a null list means no accept types.
    for (const char** type = acceptTypes; type && *type; ++type) {
      if (!inet::isPlainText(*type)) {
        // The request is not registered yet, so it is deleted directly and not through
        // InternetCloseHandle.
        delete request;
        setLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
      }
      request->acceptTypes.emplace_back(*type);
    }
    // The port changes in the request's own copy of the connection, so one connection opened with
    // the default port can serve plain requests on 80 and secure ones on 443.
    if (request->server.port == INTERNET_DEFAULT_PORT) {
      request->server.port =
          request->secure ? INTERNET_DEFAULT_HTTPS_PORT : INTERNET_DEFAULT_HTTP_PORT;
    }
    return inet::registerHandle(request);
  } catch (const std::bad_alloc&) {
    setLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
}

extern "C" BOOL InternetQueryOptionA(HINTERNET handle, DWORD option, void* buffer,
                                     DWORD* bufferLength) {
  const inet::HandleObject* object = inet::lookup(handle);
  if (!object) return FALSE;
  switch (option) {
  case INTERNET_OPTION_CONNECT_TIMEOUT:
    return inet::writeDword(buffer, bufferLength, object->timeouts.connectMs);
  case INTERNET_OPTION_RECEIVE_TIMEOUT:
    return inet::writeDword(buffer, bufferLength, object->timeouts.receiveMs);
  case INTERNET_OPTION_SECURITY_FLAGS: {
    // Timeouts exist on all handles but these flags only on requests, so the handle is looked up
    // again by kind; a session or connection gets the wrong-type error from there.
    const inet::Request* request = inet::requestOf(handle);
    if (!request) return FALSE;
    return inet::writeDword(buffer, bufferLength, inet::securityFlagsOf(*request));
  }
  default:
    setLastError(ERROR_INTERNET_INVALID_OPTION);
    return FALSE;
  }
}

extern "C" BOOL InternetSetOptionA(HINTERNET handle, DWORD option, const void* buffer,
                                   DWORD bufferLength) {
  inet::HandleObject* object = inet::lookup(handle);
  if (!object) return FALSE;
  DWORD value = 0;
  switch (option) {
  case INTERNET_OPTION_CONNECT_TIMEOUT:
  case INTERNET_OPTION_RECEIVE_TIMEOUT: {
    if (!inet::readDword(buffer, bufferLength, value)) return FALSE;
    // No timeout at all would let a silent server hold the caller for ever.
    if (value == 0) {
      setLastError(ERROR_INVALID_PARAMETER);
      return FALSE;
    }
    // The kind must be tested before the cast, as sent exists only in Request. Once a request is
    // sent its timeouts are fixed.
    if (object->kind == inet::HandleObject::Kind::Request &&
        static_cast<inet::Request*>(object)->sent) {
      setLastError(ERROR_INTERNET_INCORRECT_HANDLE_STATE);
      return FALSE;
    }
    (option == INTERNET_OPTION_CONNECT_TIMEOUT ? object->timeouts.connectMs
                                               : object->timeouts.receiveMs) = value;
    return TRUE;
  }
  case INTERNET_OPTION_SECURITY_FLAGS: {
    const inet::Request* request = inet::requestOf(handle);
    if (!request || !inet::readDword(buffer, bufferLength, value)) return FALSE;
    // The request's own flags may be set again; nothing may be added, and the
    // flags that would relax certificate checks least of all.
    if ((value & ~inet::securityFlagsOf(*request)) != 0) {
      setLastError(ERROR_INTERNET_OPTION_NOT_SETTABLE);
      return FALSE;
    }
    // Nothing is stored. A secure request accepts 0 or SECURITY_FLAG_SECURE, a plain one only 0,
    // and neither value changes the request.
    return TRUE;
  }
  default:
    setLastError(ERROR_INTERNET_INVALID_OPTION);
    return FALSE;
  }
}

extern "C" BOOL InternetCloseHandle(HINTERNET handle) {
  inet::HandleObject* object = inet::lookup(handle);
  if (!object) return FALSE;
  {
    std::lock_guard<std::mutex> lock(inet::liveMutex);
    // The successful lookup shows that the set exists, so it needs no null check. The handle
    // leaves the set before its object is deleted, so lookup cannot find an address already freed.
    inet::liveHandles->erase(object);
  }
  // The virtual destructor runs the cleanup of the actual kind, such as the one Request declares.
  delete object;
  return TRUE;
}
