// InternetCrackUrlA: an http or https URL split into its parts. The URL comes
// from users and from servers' Location headers, so nothing in it is trusted:
// every part is bounded by the given length, the host must be a plain name or
// address, and a control character anywhere refuses the URL.

#include <algorithm>
#include <cstring>
#include <string_view>
#include <strings.h>

#include "platform/inet/handles.h"

namespace inet {
namespace {

// Written out instead of using isalpha, which depends on the locale and is undefined for negative
// char values.
bool isAsciiLetter(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

bool isDigit(char c) {
  return c >= '0' && c <= '9';
}

// One part handed back as the caller asked (see URL_COMPONENTSA).
bool deliver(std::string_view part, const char* url, char*& text, DWORD& length) {
  // The length going in chooses the form: 0 skips the part, a null text asks for a pointer into
  // the URL, and otherwise it is the size of the caller's buffer. The pointer form needs part to
  // be a view into url, as its offset is computed from there.
  if (length == 0) return true;
  if (!text) {
    // Points into the caller's own URL text.
    text = const_cast<char*>(url) + (part.data() - url);
    length = static_cast<DWORD>(part.size());
    return true;
  }
  // The terminator counts here: "host.name" needs 10 bytes. A buffer that is too small is left
  // untouched and the size needed is reported with the terminator, unlike the length given on
  // success.
  if (part.size() + 1 > length) {
    length = static_cast<DWORD>(part.size() + 1);
    setLastError(ERROR_INSUFFICIENT_BUFFER);
    return false;
  }
  std::memcpy(text, part.data(), part.size());
  text[part.size()] = 0;
  length = static_cast<DWORD>(part.size());
  return true;
}

bool parsePort(std::string_view digits, INTERNET_PORT& port) {
  // Five digits at most keep the sum at 99999 or below, so it cannot overflow before the range
  // check. Leading zeros pass within that limit: "00080" is 80.
  if (digits.empty() || digits.size() > 5) return false;
  unsigned value = 0;
  for (char c : digits) {
    if (!isDigit(c)) return false;
    value = value * 10 + static_cast<unsigned>(c - '0');
  }
  if (value == 0 || value > 65535) return false;
  port = static_cast<INTERNET_PORT>(value);
  return true;
}

} // namespace

bool equalsNoCase(std::string_view a, std::string_view b) {
  // Sizes are compared first, so strncasecmp stays inside both views, which need no terminator.
  return a.size() == b.size() && strncasecmp(a.data(), b.data(), a.size()) == 0;
}

bool isValidHost(std::string_view host) {
  if (host.empty() || host.size() > 255) return false;
  // The colon alone chooses the IPv6 rules. A zone such as "fe80::1%eth0" is refused, as % is not
  // among the characters accepted.
  if (host.find(':') != std::string_view::npos) {
    // An IPv6 address (its brackets already taken off).
    for (char c : host) {
      const bool hex = isDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
      if (!hex && c != ':' && c != '.') return false;
    }
    return true;
  }
  for (char c : host) {
    // Percent escapes, spaces and bytes from 0x80 up all fail here, so a non-ASCII name has to
    // come in its ASCII form.
    if (!isAsciiLetter(c) && !isDigit(c) && c != '-' && c != '.' && c != '_') return false;
  }
  return true;
}

} // namespace inet

using inet::setLastError;

extern "C" BOOL InternetCrackUrlA(const char* url, DWORD urlLength, DWORD flags,
                                  URL_COMPONENTSA* parts) {
  if (!url || !parts || parts->dwStructSize != sizeof(URL_COMPONENTSA) || flags != 0) {
    setLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  // A length of 0 means the URL ends at its terminator. All later views are cut from this one, so
  // nothing beyond the given length is read.
  const std::string_view all(url, urlLength ? urlLength : std::strlen(url));
  for (char c : all) {
    // Covers the whole URL, path and query included. A zero byte inside an explicit length is
    // refused as well, while a space passes here and is caught only in the host.
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) {
      setLastError(ERROR_INTERNET_INVALID_URL);
      return FALSE;
    }
  }

  const size_t colon = all.find("://");
  if (colon == std::string_view::npos) {
    setLastError(ERROR_INTERNET_UNRECOGNIZED_SCHEME);
    return FALSE;
  }
  const std::string_view scheme = all.substr(0, colon);
  int schemeNumber;
  INTERNET_PORT defaultPort;
  if (inet::equalsNoCase(scheme, "http")) {
    schemeNumber = INTERNET_SCHEME_HTTP;
    defaultPort = INTERNET_DEFAULT_HTTP_PORT;
  } else if (inet::equalsNoCase(scheme, "https")) {
    schemeNumber = INTERNET_SCHEME_HTTPS;
    defaultPort = INTERNET_DEFAULT_HTTPS_PORT;
  } else {
    setLastError(ERROR_INTERNET_UNRECOGNIZED_SCHEME);
    return FALSE;
  }

  const std::string_view rest = all.substr(colon + 3);
  const size_t authorityEnd = std::min(rest.find_first_of("/?#"), rest.size());
  std::string_view authority = rest.substr(0, authorityEnd);
  const std::string_view pathAndExtra = rest.substr(authorityEnd);

  // Empty views that still point into the URL, because deliver computes an offset from them even
  // when there is no user info.
  std::string_view user = authority.substr(0, 0), password = user;
  // The last @ counts: "a@b@h" gives user "a@b" and host "h". The first colon in front of it then
  // splits name and password.
  const size_t at = authority.rfind('@');
  if (at != std::string_view::npos) {
    const std::string_view info = authority.substr(0, at);
    const size_t split = info.find(':');
    user = info.substr(0, split);
    if (split != std::string_view::npos) password = info.substr(split + 1);
    authority = authority.substr(at + 1);
  }

  std::string_view host;
  std::string_view portText;
  bool hasPort = false;
  if (!authority.empty() && authority.front() == '[') {
    const size_t close = authority.find(']');
    if (close == std::string_view::npos) {
      setLastError(ERROR_INTERNET_INVALID_URL);
      return FALSE;
    }
    // For "[::1]:8080" the bracket closes at 4, so the host is the three characters "::1" and
    // ":8080" remains for the port.
    host = authority.substr(1, close - 1);
    const std::string_view after = authority.substr(close + 1);
    if (!after.empty()) {
      if (after.front() != ':') {
        setLastError(ERROR_INTERNET_INVALID_URL);
        return FALSE;
      }
      hasPort = true;
      portText = after.substr(1);
    }
    // Emptied so that isValidHost refuses it below; a name in brackets would pass as a plain host
    // otherwise.
    if (host.find(':') == std::string_view::npos) host = std::string_view(); // not IPv6
  } else {
    const size_t portColon = authority.find(':');
    host = authority.substr(0, portColon);
    if (portColon != std::string_view::npos) {
      hasPort = true;
      portText = authority.substr(portColon + 1);
    }
  }
  INTERNET_PORT port = defaultPort;
  // "host:" with nothing after the colon keeps the default port.
  if (hasPort && !portText.empty() && !inet::parsePort(portText, port)) {
    setLastError(ERROR_INTERNET_INVALID_URL);
    return FALSE;
  }
  if (!inet::isValidHost(host)) {
    setLastError(ERROR_INTERNET_INVALID_URL);
    return FALSE;
  }

  const size_t extraStart = std::min(pathAndExtra.find_first_of("?#"), pathAndExtra.size());
  std::string_view path = pathAndExtra;
  std::string_view extra = pathAndExtra.substr(extraStart);
  // Extra information nobody asked for stays on the path, so the caller does not lose the query
  // unnoticed.
  if (parts->dwExtraInfoLength != 0) path = pathAndExtra.substr(0, extraStart);

  // Nothing is written to parts before this point, so a refused URL leaves the structure as it
  // was.
  parts->nScheme = schemeNumber;
  parts->nPort = port;
  // Stops at the first buffer that is too small. Parts before it are already delivered, and the
  // lengths of those after it still hold what the caller put in.
  return inet::deliver(scheme, url, parts->lpszScheme, parts->dwSchemeLength) &&
         inet::deliver(host, url, parts->lpszHostName, parts->dwHostNameLength) &&
         inet::deliver(user, url, parts->lpszUserName, parts->dwUserNameLength) &&
         inet::deliver(password, url, parts->lpszPassword, parts->dwPasswordLength) &&
         inet::deliver(path, url, parts->lpszUrlPath, parts->dwUrlPathLength) &&
         inet::deliver(extra, url, parts->lpszExtraInfo, parts->dwExtraInfoLength);
}
