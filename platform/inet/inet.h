#pragma once
// HTTP as the platform offers it: a session (the connection kind and the agent
// name), a connection (host, port, credentials) and requests on it, each a
// handle closed with InternetCloseHandle. Only http and https are spoken;
// redirects are answered to the caller, never followed; certificates are
// always verified and no flag relaxes that. A request is sent whole and its
// response headers read before HttpSendRequestA returns; the body is then read
// in pieces with InternetReadFile. Nothing waits for ever: a connection that
// does not come up, a server that stops sending and a transfer that goes on too
// long all fail with ERROR_INTERNET_TIMEOUT.
//
// Failures answer FALSE or null; InternetGetLastError tells why.

#include <cstdint>
#include <memory>
#include <type_traits>

typedef uint32_t DWORD;
typedef int32_t BOOL;
typedef uint16_t INTERNET_PORT;
typedef uintptr_t DWORD_PTR;
typedef void* HINTERNET;
#ifndef TRUE
#define TRUE 1
#define FALSE 0
#endif

// Access types of a session.
constexpr DWORD INTERNET_OPEN_TYPE_PRECONFIG = 0; // the proxy environment variables
constexpr DWORD INTERNET_OPEN_TYPE_DIRECT = 1;    // no proxy whatever the environment says
constexpr DWORD INTERNET_OPEN_TYPE_PROXY = 3;     // the named proxy, no bypass list

constexpr DWORD INTERNET_SERVICE_HTTP = 3;
constexpr INTERNET_PORT INTERNET_DEFAULT_PORT = 0;
constexpr INTERNET_PORT INTERNET_DEFAULT_HTTP_PORT = 80;
constexpr INTERNET_PORT INTERNET_DEFAULT_HTTPS_PORT = 443;

// Schemes a URL is cracked into.
constexpr int INTERNET_SCHEME_HTTP = 3;
constexpr int INTERNET_SCHEME_HTTPS = 4;

// Session and request flags.
constexpr DWORD INTERNET_FLAG_ASYNC = 0x10000000; // refused: every call is synchronous
constexpr DWORD INTERNET_FLAG_RELOAD = 0x80000000;
constexpr DWORD INTERNET_FLAG_NO_CACHE_WRITE = 0x04000000;
constexpr DWORD INTERNET_FLAG_SECURE = 0x00800000;
// Refused by HttpOpenRequestA: certificates are always checked.
constexpr DWORD INTERNET_FLAG_IGNORE_CERT_CN_INVALID = 0x00001000;
constexpr DWORD INTERNET_FLAG_IGNORE_CERT_DATE_INVALID = 0x00002000;

// Options.
constexpr DWORD INTERNET_OPTION_CONNECT_TIMEOUT = 2; // milliseconds, any handle
constexpr DWORD INTERNET_OPTION_RECEIVE_TIMEOUT = 6; // milliseconds without data, any handle
constexpr DWORD INTERNET_OPTION_SECURITY_FLAGS = 31; // request handles
// Security flags: the first is the request's own (read only); setting any of
// the others is refused.
constexpr DWORD SECURITY_FLAG_SECURE = 0x00000001;
constexpr DWORD SECURITY_FLAG_IGNORE_REVOCATION = 0x00000080;
constexpr DWORD SECURITY_FLAG_IGNORE_UNKNOWN_CA = 0x00000100;
constexpr DWORD SECURITY_FLAG_IGNORE_WRONG_USAGE = 0x00000200;
constexpr DWORD SECURITY_FLAG_IGNORE_CERT_CN_INVALID = 0x00001000;
constexpr DWORD SECURITY_FLAG_IGNORE_CERT_DATE_INVALID = 0x00002000;

// Query levels of HttpQueryInfoA.
constexpr DWORD HTTP_QUERY_CONTENT_TYPE = 1;
constexpr DWORD HTTP_QUERY_CONTENT_LENGTH = 5;
constexpr DWORD HTTP_QUERY_STATUS_CODE = 19;
constexpr DWORD HTTP_QUERY_RAW_HEADERS = 21;
constexpr DWORD HTTP_QUERY_LOCATION = 33;
constexpr DWORD HTTP_QUERY_CUSTOM = 65535;

// Error codes.
constexpr DWORD ERROR_INVALID_HANDLE = 6;
constexpr DWORD ERROR_NOT_ENOUGH_MEMORY = 8;
constexpr DWORD ERROR_INVALID_PARAMETER = 87;
constexpr DWORD ERROR_INSUFFICIENT_BUFFER = 122;
constexpr DWORD ERROR_INTERNET_TIMEOUT = 12002;
constexpr DWORD ERROR_INTERNET_INTERNAL_ERROR = 12004;
constexpr DWORD ERROR_INTERNET_INVALID_URL = 12005;
constexpr DWORD ERROR_INTERNET_UNRECOGNIZED_SCHEME = 12006;
constexpr DWORD ERROR_INTERNET_NAME_NOT_RESOLVED = 12007;
constexpr DWORD ERROR_INTERNET_INVALID_OPTION = 12009;
constexpr DWORD ERROR_INTERNET_OPTION_NOT_SETTABLE = 12011;
constexpr DWORD ERROR_INTERNET_INCORRECT_HANDLE_TYPE = 12018;
constexpr DWORD ERROR_INTERNET_INCORRECT_HANDLE_STATE = 12019;
constexpr DWORD ERROR_INTERNET_CANNOT_CONNECT = 12029;
constexpr DWORD ERROR_INTERNET_CONNECTION_ABORTED = 12030;
constexpr DWORD ERROR_INTERNET_CONNECTION_RESET = 12031;
constexpr DWORD ERROR_HTTP_HEADER_NOT_FOUND = 12150;
constexpr DWORD ERROR_HTTP_INVALID_SERVER_RESPONSE = 12152;
constexpr DWORD ERROR_HTTP_INVALID_QUERY_REQUEST = 12154;
constexpr DWORD ERROR_INTERNET_SECURITY_CHANNEL_ERROR = 12157;
constexpr DWORD ERROR_INTERNET_SEC_INVALID_CERT = 12169;

// The parts of a URL. For each text part: a length of 0 leaves it out; a null
// pointer with a non-zero length receives a pointer into the URL and the
// part's length; a buffer receives a NUL-terminated copy, its length the size
// of the buffer on the way in and the length of the copy on the way out.
// When the extra info (the "?" or "#" part) is left out, it stays in the path.
struct URL_COMPONENTSA {
  DWORD dwStructSize;
  char* lpszScheme;
  DWORD dwSchemeLength;
  int nScheme;
  char* lpszHostName;
  DWORD dwHostNameLength;
  INTERNET_PORT nPort;
  char* lpszUserName;
  DWORD dwUserNameLength;
  char* lpszPassword;
  DWORD dwPasswordLength;
  char* lpszUrlPath;
  DWORD dwUrlPathLength;
  char* lpszExtraInfo;
  DWORD dwExtraInfoLength;
};

extern "C" {

// The calling thread's error of its last failed call into this layer.
DWORD InternetGetLastError(void);

HINTERNET InternetOpenA(const char* agent, DWORD accessType, const char* proxy,
                        const char* proxyBypass, DWORD flags);
// Splits an http or https URL; the port is the scheme's default when the URL
// names none. urlLength 0 means NUL-terminated. No flags are taken.
BOOL InternetCrackUrlA(const char* url, DWORD urlLength, DWORD flags, URL_COMPONENTSA* parts);
// Remembers the server; nothing goes over the network yet. The user name and
// password are sent (as basic credentials) only when both are non-empty.
HINTERNET InternetConnectA(HINTERNET session, const char* host, INTERNET_PORT port,
                           const char* userName, const char* password, DWORD service, DWORD flags,
                           DWORD_PTR context);
// Verbs "GET" and "POST"; version null, "HTTP/1.1" or "HTTP/1.0"; acceptTypes a
// null-terminated list or null. INTERNET_FLAG_SECURE asks for TLS.
HINTERNET HttpOpenRequestA(HINTERNET connection, const char* verb, const char* objectName,
                           const char* version, const char* referrer, const char** acceptTypes,
                           DWORD flags, DWORD_PTR context);
// Sends the request with the extra header lines (CR LF separated; length
// (DWORD)-1 means NUL-terminated) and the body (POST only), and reads the
// response headers. A request is sent once.
BOOL HttpSendRequestA(HINTERNET request, const char* headers, DWORD headersLength,
                      const void* optional, DWORD optionalLength);
// Up to toRead bytes of the body; TRUE with *read 0 at its end, FALSE when the
// transfer failed (after the bytes that did arrive have been read).
BOOL InternetReadFile(HINTERNET request, void* buffer, DWORD toRead, DWORD* read);
// A response header as text. HTTP_QUERY_CUSTOM takes the header's name from
// the buffer; HTTP_QUERY_RAW_HEADERS answers the status line and the header
// lines each followed by a NUL, then one more NUL. *index, when given, picks
// the occurrence and is advanced past it. On success *bufferLength is the
// length without the last NUL; a buffer too small gives ERROR_INSUFFICIENT_BUFFER
// and the size needed, NUL included.
BOOL HttpQueryInfoA(HINTERNET request, DWORD infoLevel, void* buffer, DWORD* bufferLength,
                    DWORD* index);
BOOL InternetQueryOptionA(HINTERNET handle, DWORD option, void* buffer, DWORD* bufferLength);
BOOL InternetSetOptionA(HINTERNET handle, DWORD option, const void* buffer, DWORD bufferLength);
BOOL InternetCloseHandle(HINTERNET handle);

} // extern "C"

namespace inet {

struct HandleCloser {
  void operator()(HINTERNET handle) const noexcept {
    if (handle) InternetCloseHandle(handle);
  }
};
// An open handle, closed when it goes.
using Handle = std::unique_ptr<std::remove_pointer_t<HINTERNET>, HandleCloser>;

} // namespace inet
