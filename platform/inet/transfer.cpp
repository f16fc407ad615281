// A request's transfer over libcurl. Sending starts the transfer on a multi
// handle of its own and drives it until the final response's headers are in;
// reading drives it on only as far as the caller has taken the bytes, so a
// large body is never held whole here. curl follows no redirect, verifies every
// certificate, speaks only http and https, and gives up on a connection that
// does not come up, a server that stops sending and a transfer that goes on too
// long. A server's headers are bounded in size; status line and header syntax
// are checked by curl before anything reaches the caller.

#include <algorithm>
#include <cstring>
#include <functional>
#include <mutex>
#include <new>
#include <string_view>

#include "platform/inet/handles.h"

namespace inet {
namespace {

// A server that sends more header bytes than this is not answering sensibly.
constexpr size_t kMaxHeaderBytes = 256 * 1024;
// However steady the data, one transfer ends after an hour.
constexpr long kMaxTransferMs = 60L * 60 * 1000;
// How long one wait for the network lasts before the transfer's own clocks are looked at.
constexpr int kPollMs = 1000;

// curl's global setup has to run once, before the first easy handle is made, even when two threads
// send their first requests together.
std::once_flag curlReady;

// Turns curl's result into the error the caller reads. A timeout while connecting, a stalled
// server and the limit on the whole transfer all arrive as CURLE_OPERATION_TIMEDOUT and so look
// the same. HttpSendRequestA handles CURLE_OUT_OF_MEMORY itself, so that case is reached only from
// InternetReadFile.
DWORD errorOf(CURLcode code) {
  switch (code) {
  case CURLE_OPERATION_TIMEDOUT:
    return ERROR_INTERNET_TIMEOUT;
  case CURLE_COULDNT_RESOLVE_HOST:
  case CURLE_COULDNT_RESOLVE_PROXY:
    return ERROR_INTERNET_NAME_NOT_RESOLVED;
  case CURLE_COULDNT_CONNECT:
    return ERROR_INTERNET_CANNOT_CONNECT;
  case CURLE_PEER_FAILED_VERIFICATION:
    return ERROR_INTERNET_SEC_INVALID_CERT;
  case CURLE_SSL_CONNECT_ERROR:
    return ERROR_INTERNET_SECURITY_CHANNEL_ERROR;
  case CURLE_WEIRD_SERVER_REPLY:
  case CURLE_UNSUPPORTED_PROTOCOL:
  case CURLE_GOT_NOTHING:
    return ERROR_HTTP_INVALID_SERVER_RESPONSE;
  case CURLE_RECV_ERROR:
    return ERROR_INTERNET_CONNECTION_RESET;
  case CURLE_SEND_ERROR:
  // The connection closed before the announced length of the body had arrived.
  case CURLE_PARTIAL_FILE:
    return ERROR_INTERNET_CONNECTION_ABORTED;
  case CURLE_OUT_OF_MEMORY:
    return ERROR_NOT_ENOUGH_MEMORY;
  default:
    return ERROR_INTERNET_INTERNAL_ERROR;
  }
}

// curl calls this once for each complete header line, the status line and the closing blank line
// included. Returning anything but the length given makes curl end the transfer with a write
// error.
size_t onHeader(char* data, size_t size, size_t count, void* user) {
  auto& request = *static_cast<Request*>(user);
  const size_t length = size * count;
  // The count runs on across interim responses, so a server cannot get round the limit by sending
  // many small header blocks.
  request.headerBytes += length;
  if (request.headerBytes > kMaxHeaderBytes) {
    // curl would report only a write error for this; the flag lets HttpSendRequestA blame the
    // server's response instead.
    request.headersTooLarge = true;
    return 0;
  }
  std::string_view line(data, length);
  while (!line.empty() && (line.back() == '\n' || line.back() == '\r'))
    line.remove_suffix(1);
  // An exception must not unwind through curl's C code, so running out of memory becomes a refused
  // write.
  try {
    if (!line.empty()) {
      request.headerLines.emplace_back(line);
      return length;
    }
    // A blank line ends a header block; an interim (1xx) response's block is dropped.
    long status = 0;
    curl_easy_getinfo(request.easy, CURLINFO_RESPONSE_CODE, &status);
    if (status >= 100 && status < 200) {
      // After a "100 Continue" the list starts afresh, which keeps the final response's status
      // line at index 0. findHeader relies on that when it starts at index 1.
      request.headerLines.clear();
    } else {
      request.status = status;
      // This is what the pump in HttpSendRequestA waits for, and reading and querying are refused
      // until it is set.
      request.headersComplete = true;
    }
    return length;
  } catch (const std::bad_alloc&) {
    return 0;
  }
}

// Body bytes may arrive in the same curl call as the last header, before anyone has asked to read.
// They wait in pending until InternetReadFile takes them.
size_t onBody(char* data, size_t size, size_t count, void* user) {
  auto& request = *static_cast<Request*>(user);
  const size_t length = size * count;
  try {
    request.pending.append(data, length);
  } catch (const std::bad_alloc&) {
    return 0;
  }
  return length;
}

// Runs the transfer until `enough` holds or the transfer has ended.
void pump(Request& request, const std::function<bool()>& enough) {
  // The callbacks change what `enough` looks at, and they run only inside curl_multi_perform.
  // Testing it first means that a read with bytes still waiting returns without touching the
  // network, and that nothing is driven once the transfer has finished.
  while (!enough() && !request.finished) {
    int running = 0;
    if (curl_multi_perform(request.multi, &running) != CURLM_OK) {
      // A failing multi handle will deliver no final message, so the end is recorded here;
      // otherwise the loop would go on waiting for it.
      request.finished = true;
      request.result = CURLE_OUT_OF_MEMORY;
      break;
    }
    int left = 0;
    // The message queue is the only place where curl tells that the transfer is over and how it
    // went.
    while (CURLMsg* message = curl_multi_info_read(request.multi, &left)) {
      if (message->msg == CURLMSG_DONE) {
        request.finished = true;
        request.result = message->data.result;
      }
    }
    // Looked at again before waiting, or a caller whose data has just come in could sit in the
    // poll for up to a second.
    if (enough() || request.finished) break;
    curl_multi_poll(request.multi, nullptr, 0, kPollMs, nullptr);
  }
}

std::string urlOf(const Request& request) {
  std::string url = request.secure ? "https://" : "http://";
  const bool ipv6 = request.server.host.find(':') != std::string::npos;
  url += ipv6 ? "[" + request.server.host + "]" : request.server.host;
  url += ":" + std::to_string(request.server.port);
  url += request.target;
  return url;
}

// Header lines as the caller gave them: CR LF separated, each "name: value".
bool addHeaderLines(Request& request, std::string_view headers) {
  while (!headers.empty()) {
    // With no line break left, find gives npos, the largest size_t, and min turns it into the rest
    // of the text. For "A: 1\nB: 2" the first round takes 4 characters and removes 5, the second
    // takes and removes the last 4.
    const size_t end = std::min(headers.find('\n'), headers.size());
    std::string_view line = headers.substr(0, end);
    headers.remove_prefix(std::min(end + 1, headers.size()));
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (line.empty()) continue;
    const size_t colon = line.find(':');
    // A line needs a name before its colon. Lines accepted before a bad one stay in the list, but
    // the false makes the whole send fail.
    if (colon == 0 || colon == std::string_view::npos) return false;
    for (char c : line) {
      // A carriage return inside the line is refused here, so one line cannot turn into two on the
      // wire. The cast matters where char is signed: bytes from 0x80 up would otherwise be
      // negative and be refused as well.
      if (static_cast<unsigned char>(c) < 0x20 && c != '\t') return false;
    }
    // curl_slist_append copies the text and gives null on failure while the old list lives on.
    // Keeping the result apart until it is checked leaves the old list for the destructor to free.
    curl_slist* grown = curl_slist_append(request.headerList, std::string(line).c_str());
    if (!grown) return false;
    request.headerList = grown;
  }
  return true;
}

bool configure(Request& request, std::string_view headers) {
  CURL* easy = request.easy;
  const Connection& server = request.server;
  // curl copies string options, so this local and ca below may go when the function returns. The
  // header list and the POST body are not copied and have to stay in the request while the
  // transfer runs.
  const std::string url = urlOf(request);
  bool ok = curl_easy_setopt(easy, CURLOPT_URL, url.c_str()) == CURLE_OK;
  ok = ok && curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https") == CURLE_OK;
  // Keeps curl from using signals for its timeouts, which would not suit a process with several
  // threads.
  curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 0L);
  curl_easy_setopt(easy, CURLOPT_HTTP_VERSION,
                   request.http10 ? CURL_HTTP_VERSION_1_0 : CURL_HTTP_VERSION_1_1);
  curl_easy_setopt(easy, CURLOPT_SSL_VERIFYPEER, 1L);
  // The value 2 demands that the certificate names the host being asked; VERIFYPEER alone checks
  // only who issued it.
  curl_easy_setopt(easy, CURLOPT_SSL_VERIFYHOST, 2L);
  const std::string ca = caFile();
  if (!ca.empty()) ok = ok && curl_easy_setopt(easy, CURLOPT_CAINFO, ca.c_str()) == CURLE_OK;

  curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS, long(request.timeouts.connectMs));
  // Together with the next option this ends a transfer that stays below one byte a second for the
  // receive timeout. curl takes whole seconds here, so the timeout is rounded up: 1500 ms becomes
  // 2 s, and 0 becomes 1 s through the max.
  curl_easy_setopt(easy, CURLOPT_LOW_SPEED_LIMIT, 1L);
  curl_easy_setopt(easy, CURLOPT_LOW_SPEED_TIME,
                   std::max(1L, long((request.timeouts.receiveMs + 999) / 1000)));
  curl_easy_setopt(easy, CURLOPT_TIMEOUT_MS, kMaxTransferMs);

  // With any other access type neither branch applies, and curl looks for a proxy in its usual
  // way.
  if (server.accessType == INTERNET_OPEN_TYPE_DIRECT) {
    // An empty proxy keeps curl from the proxy environment variables.
    ok = ok && curl_easy_setopt(easy, CURLOPT_PROXY, "") == CURLE_OK;
  } else if (server.accessType == INTERNET_OPEN_TYPE_PROXY) {
    ok = ok && curl_easy_setopt(easy, CURLOPT_PROXY, server.proxy.c_str()) == CURLE_OK;
    ok = ok && curl_easy_setopt(easy, CURLOPT_NOPROXY, "") == CURLE_OK;
  }
  // A proxy's answer to CONNECT would otherwise reach onHeader and be taken for the server's final
  // response.
  curl_easy_setopt(easy, CURLOPT_SUPPRESS_CONNECT_HEADERS, 1L);

  if (!server.agent.empty()) {
    ok = ok && curl_easy_setopt(easy, CURLOPT_USERAGENT, server.agent.c_str()) == CURLE_OK;
  }
  if (!server.userName.empty()) {
    // With Basic as the only method, curl sends the credentials with the first request and does
    // not wait for a 401.
    curl_easy_setopt(easy, CURLOPT_HTTPAUTH, long(CURLAUTH_BASIC));
    ok = ok && curl_easy_setopt(easy, CURLOPT_USERNAME, server.userName.c_str()) == CURLE_OK;
    ok = ok && curl_easy_setopt(easy, CURLOPT_PASSWORD, server.password.c_str()) == CURLE_OK;
  }
  if (!request.referrer.empty()) {
    ok = ok && curl_easy_setopt(easy, CURLOPT_REFERER, request.referrer.c_str()) == CURLE_OK;
  }

  std::string accept;
  for (const std::string& type : request.acceptTypes)
    accept += (accept.empty() ? "" : ", ") + type;
  if (!accept.empty()) ok = ok && addHeaderLines(request, "Accept: " + accept);
  if (request.verb == "POST") {
    curl_easy_setopt(easy, CURLOPT_POST, 1L);
    // The size is given explicitly because the body may hold zero bytes, at which curl would
    // otherwise stop counting.
    curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE, curl_off_t(request.body.size()));
    curl_easy_setopt(easy, CURLOPT_POSTFIELDS, request.body.data());
    // The body goes out at once, without first asking the server whether it wants it.
    ok = ok && addHeaderLines(request, "Expect:");
  } else {
    curl_easy_setopt(easy, CURLOPT_HTTPGET, 1L);
  }
  ok = ok && addHeaderLines(request, headers);
  // Set after the last line was added: the list has no head until its first append, so an earlier
  // call could have passed null.
  ok = ok && curl_easy_setopt(easy, CURLOPT_HTTPHEADER, request.headerList) == CURLE_OK;

  curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, onHeader);
  curl_easy_setopt(easy, CURLOPT_HEADERDATA, &request);
  curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, onBody);
  curl_easy_setopt(easy, CURLOPT_WRITEDATA, &request);
  return ok;
}

// The value of the occurrence'th header of that name, or null.
const std::string* findHeader(const Request& request, std::string_view name, DWORD occurrence,
                              std::string& value) {
  DWORD seen = 0;
  // Index 0 is the status line, which has no name to compare.
  for (size_t i = 1; i < request.headerLines.size(); ++i) {
    const std::string& line = request.headerLines[i];
    const size_t colon = line.find(':');
    if (colon == std::string::npos) continue;
    std::string_view key(line.data(), colon);
    while (!key.empty() && (key.back() == ' ' || key.back() == '\t'))
      key.remove_suffix(1);
    // The count goes up only when the name matches, because the || stops before it otherwise. For
    // occurrence 1 the first match compares 0 with 1 and is passed over, and the second is
    // returned.
    if (!equalsNoCase(key, name) || seen++ != occurrence) continue;
    std::string_view text(line);
    text.remove_prefix(colon + 1);
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
      text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t'))
      text.remove_suffix(1);
    value.assign(text);
    return &value;
  }
  return nullptr;
}

BOOL answer(const std::string& text, void* buffer, DWORD* bufferLength) {
  // A failure reports the size needed with the terminator, a success the length without it: "404"
  // asks for 4 bytes and then reports 3. A null buffer with any length thus serves to ask for the
  // size.
  if (text.size() + 1 > *bufferLength || !buffer) {
    *bufferLength = static_cast<DWORD>(text.size() + 1);
    setLastError(ERROR_INSUFFICIENT_BUFFER);
    return FALSE;
  }
  std::memcpy(buffer, text.data(), text.size());
  static_cast<char*>(buffer)[text.size()] = 0;
  *bufferLength = static_cast<DWORD>(text.size());
  return TRUE;
}

} // namespace

// The easy handle leaves the multi handle before either is cleaned up, as curl requires. The
// header list goes last because the easy handle still points to it.
Request::~Request() {
  if (multi && easy) curl_multi_remove_handle(multi, easy);
  if (easy) curl_easy_cleanup(easy);
  if (multi) curl_multi_cleanup(multi);
  curl_slist_free_all(headerList);
}

} // namespace inet

using inet::setLastError;

extern "C" BOOL HttpSendRequestA(HINTERNET handle, const char* headers, DWORD headersLength,
                                 const void* optional, DWORD optionalLength) {
  inet::Request* request = inet::requestOf(handle);
  if (!request) return FALSE;
  if (request->sent) {
    setLastError(ERROR_INTERNET_INCORRECT_HANDLE_STATE);
    return FALSE;
  }
  // Only a POST carries a body; a GET with optional data is refused instead of silently losing it.
  if (optionalLength > 0 && (!optional || request->verb != "POST")) {
    setLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  std::string_view extra;
  // A length of DWORD(-1) means the headers end at their terminator. The view borrows the caller's
  // memory, which is enough because configure copies each line.
  if (headers)
    extra = headersLength == DWORD(-1) ? std::string_view(headers)
                                       : std::string_view(headers, headersLength);
  // One attempt per request, whatever becomes of it.
  request->sent = true;
  std::call_once(inet::curlReady, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
  try {
    // Copied before configure runs, which hands curl a pointer to these bytes. The body must not
    // change from then on.
    if (optionalLength > 0)
      request->body.assign(static_cast<const char*>(optional), optionalLength);
  } catch (const std::bad_alloc&) {
    setLastError(ERROR_NOT_ENOUGH_MEMORY);
    return FALSE;
  }
  request->easy = curl_easy_init();
  request->multi = curl_multi_init();
  if (!request->easy || !request->multi) {
    setLastError(ERROR_NOT_ENOUGH_MEMORY);
    return FALSE;
  }
  bool configured;
  try {
    configured = inet::configure(*request, extra);
  } catch (const std::bad_alloc&) {
    setLastError(ERROR_NOT_ENOUGH_MEMORY);
    return FALSE;
  }
  if (!configured) {
    setLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  if (curl_multi_add_handle(request->multi, request->easy) != CURLM_OK) {
    setLastError(ERROR_NOT_ENOUGH_MEMORY);
    return FALSE;
  }
  inet::pump(*request, [request] { return request->headersComplete; });
  // Any final status counts as sent, a 404 too. If the body has already failed by now,
  // InternetReadFile reports it.
  if (request->headersComplete) return TRUE;
  // curl refuses a single header line beyond its own limit as "out of memory".
  if (request->headersTooLarge || request->result == CURLE_OK ||
      request->result == CURLE_OUT_OF_MEMORY) {
    setLastError(ERROR_HTTP_INVALID_SERVER_RESPONSE);
  } else {
    setLastError(inet::errorOf(request->result));
  }
  return FALSE;
}

extern "C" BOOL InternetReadFile(HINTERNET handle, void* buffer, DWORD toRead, DWORD* read) {
  inet::Request* request = inet::requestOf(handle);
  if (!request) return FALSE;
  if (!read || (!buffer && toRead > 0)) {
    setLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  *read = 0;
  if (!request->headersComplete) {
    setLastError(ERROR_INTERNET_INCORRECT_HANDLE_STATE);
    return FALSE;
  }
  // Reading nothing succeeds at once and does not drive the transfer.
  if (toRead == 0) return TRUE;
  // The pump moves only when all earlier bytes have been taken, so new data is appended to an
  // empty pending.
  inet::pump(*request, [request] { return request->pending.size() > request->pendingOffset; });
  const size_t available = request->pending.size() - request->pendingOffset;
  if (available > 0) {
    const size_t n = std::min<size_t>(available, toRead);
    std::memcpy(buffer, request->pending.data() + request->pendingOffset, n);
    // Ten waiting bytes read four at a time go out as 4, 4 and 2; the last read empties the buffer
    // and resets the offset.
    request->pendingOffset += n;
    if (request->pendingOffset == request->pending.size()) {
      request->pending.clear();
      request->pendingOffset = 0;
    }
    *read = static_cast<DWORD>(n);
    return TRUE;
  }
  // No bytes here means the transfer is over. Success with a count of 0 is the end of the body; a
  // failed transfer reports its error only after the bytes that did arrive were handed out.
  if (request->result == CURLE_OK) return TRUE;
  setLastError(inet::errorOf(request->result));
  return FALSE;
}

extern "C" BOOL HttpQueryInfoA(HINTERNET handle, DWORD infoLevel, void* buffer, DWORD* bufferLength,
                               DWORD* index) {
  const inet::Request* request = inet::requestOf(handle);
  if (!request) return FALSE;
  if (!bufferLength) {
    setLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  if (!request->headersComplete) {
    setLastError(ERROR_INTERNET_INCORRECT_HANDLE_STATE);
    return FALSE;
  }
  try {
    std::string text;
    std::string_view name;
    switch (infoLevel) {
    case HTTP_QUERY_STATUS_CODE:
      return inet::answer(std::to_string(request->status), buffer, bufferLength);
    case HTTP_QUERY_RAW_HEADERS:
      // Each line gets its own zero, and answer adds one more, so the list ends with an empty
      // string.
      for (const std::string& line : request->headerLines) {
        text += line;
        text.push_back('\0');
      }
      return inet::answer(text, buffer, bufferLength);
    case HTTP_QUERY_CONTENT_TYPE:
      name = "Content-Type";
      break;
    case HTTP_QUERY_CONTENT_LENGTH:
      name = "Content-Length";
      break;
    case HTTP_QUERY_LOCATION:
      name = "Location";
      break;
    case HTTP_QUERY_CUSTOM:
      if (!buffer) {
        setLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
      }
      // For a custom query the buffer brings the header's name in and takes its value out. The
      // name may fill the buffer without a terminator, so its search stops at the given length.
      name = std::string_view(static_cast<const char*>(buffer),
                              strnlen(static_cast<const char*>(buffer), *bufferLength));
      break;
    default:
      setLastError(ERROR_HTTP_INVALID_QUERY_REQUEST);
      return FALSE;
    }
    const std::string wanted(name);
    if (!inet::findHeader(*request, wanted, index ? *index : 0, text)) {
      setLastError(ERROR_HTTP_HEADER_NOT_FOUND);
      return FALSE;
    }
    if (!inet::answer(text, buffer, bufferLength)) return FALSE;
    // Moved on only after the value was delivered, so a caller whose buffer was too small can
    // retry and get the same header. Without an index the first occurrence is returned.
    if (index) ++*index;
    return TRUE;
  } catch (const std::bad_alloc&) {
    setLastError(ERROR_NOT_ENOUGH_MEMORY);
    return FALSE;
  }
}
