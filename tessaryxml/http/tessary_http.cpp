/*
 * Carries out the client's GETs and posts. A request cracks its URL into a target, runs one
 * exchange over the client's session and appends the body to the caller's buffer. The GET entry
 * points meet in get, which calls itself for a redirect. The form and XML posts meet in post,
 * which answers null or the reason of the failure. A body that cannot be read whole is cut off
 * again at the size the buffer had before. Only GETs write the status, header, content type and
 * charset fields.
 */
#include "tessaryxml/http/tessary_http.h"

#include <algorithm>
#include <limits>
#include <new>
#include <string>

#include "tessaryxml/base/text_match.h"
#include "tessaryxml/http/http_exchange.h"

namespace tessaryxml {
namespace {

constexpr const char* kAgent = "Tessary HTTP";
constexpr const char* kGetHeaderLine =
    "User-Agent: Mozilla/4.0 (compatible; MSIE 6.0; Windows NT 5.1; Q312461)";
constexpr const char* kFormHeaderLine = "Content-Type: application/x-www-form-urlencoded";
constexpr const char* kXmlHeaderLine = "Content-Type: text/xml";

std::unique_ptr<TessaryHttpImpl> make(DWORD accessType, const char* proxy) {
  try {
    return std::make_unique<TessaryHttpImpl>(accessType, proxy);
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}

// Takes back what one request appended, so that a failed or replaced response leaves the
// caller's earlier bytes as they were.
void dropFrom(DataBuffer& out, uint32_t start) {
  // With nothing appended, the buffer is not touched at all, so one that borrows its bytes goes on
  // borrowing them.
  if (out.getSize() > start) out.setLength(start);
}

} // namespace

TessaryHTTP::~TessaryHTTP() = default;

void TessaryHTTP::setUsername(const char* text) {
  username_.setString(text);
  username_.trim();
}

void TessaryHTTP::setPassword(const char* text) {
  password_.setString(text);
  password_.trim();
}

std::unique_ptr<TessaryHttpImpl> TessaryHttpImpl::newDirectHttp() {
  return make(INTERNET_OPEN_TYPE_DIRECT, nullptr);
}

std::unique_ptr<TessaryHttpImpl> TessaryHttpImpl::newPreconfiguredHttp() {
  return make(INTERNET_OPEN_TYPE_PRECONFIG, nullptr);
}

std::unique_ptr<TessaryHttpImpl> TessaryHttpImpl::newProxyHttp(const char* proxy) {
  return make(INTERNET_OPEN_TYPE_PROXY, proxy);
}

TessaryHttpImpl::TessaryHttpImpl(DWORD accessType, const char* proxy)
    : session_(InternetOpenA(kAgent, accessType, proxy, nullptr, 0)) {}

TessaryHttpImpl::~TessaryHttpImpl() = default;

bool TessaryHttpImpl::httpGet(const StringBuffer& url, DataBuffer& out) {
  return get(url, out, false, 0, nullptr);
}

bool TessaryHttpImpl::httpGetQuiet(const StringBuffer& url, DataBuffer& out) {
  return get(url, out, true, 0, nullptr);
}

bool TessaryHttpImpl::get(const StringBuffer& url, DataBuffer& out, bool quiet, int redirects,
                          const HttpTarget* origin) {
  // Cleared for each hop as well, so a redirect target that cannot be reached leaves no "302"
  // behind from the hop before.
  charset_.clear();
  contentType_.clear();
  headers_.clear();
  status_.clear();
  bodyTooLarge_ = false;
  try {
    HttpTarget target;
    crackTarget(url.getString(), target);
    // The first call has no origin and is its own home. Deeper calls point at that first target,
    // which lives in a stack frame still active while they run. Credentials are thus judged
    // against the first URL, not the previous hop.
    const HttpTarget& home = origin ? *origin : target;
    const bool credentials = target.mayReceiveCredentialsOf(home);
    HttpExchange exchange(session_.get());
    if (exchange.send(target, "GET", credentials ? username_.getString() : "",
                      credentials ? password_.getString() : "", kGetHeaderLine, nullptr,
                      0) != HttpExchange::Outcome::Sent) {
      return false;
    }
    const uint32_t start = out.getSize();
    // The room is the smaller of the body limit and what a 32-bit size still allows. A buffer
    // already at 4294967295 bytes leaves room for 0.
    const uint64_t room =
        std::min<uint64_t>(bodyLimit_, std::numeric_limits<uint32_t>::max() - start);
    const HttpExchange::Body body = exchange.readBody(room, [&out](const char* bytes, uint32_t n) {
      const uint32_t before = out.getSize();
      return out.append(bytes, n) == before + n;
    });
    if (body != HttpExchange::Body::Read) {
      bodyTooLarge_ = body == HttpExchange::Body::TooLarge;
      dropFrom(out, start);
      return false;
    }

    std::string text;
    exchange.query(HTTP_QUERY_STATUS_CODE, text);
    status_.setString(text.c_str());
    // The status is copied out before text is used again for the Location. A 302 with no Location,
    // or an empty one, falls through and is treated as the final answer, body included.
    if (status_.equals("302") && exchange.query(HTTP_QUERY_LOCATION, text) && !text.empty()) {
      exchange.close();
      // The redirect's own body is not kept.
      dropFrom(out, start);
      // The count starts at 0, so ten redirects are followed and the eleventh "302" ends here,
      // with its status still readable and its body gone.
      if (redirects >= kMaxRedirects) return false;
      const StringBuffer location(resolveReference(url.getString(), text).c_str());
      return get(location, out, quiet, redirects + 1, &home);
    }

    const std::string lines = exchange.headerLines();
    headers_.appendBytes(lines.data(), static_cast<int32_t>(lines.size()));
    if (exchange.query(HTTP_QUERY_CONTENT_TYPE, text)) contentType_.setString(text.c_str());
    charsetOfContentType(contentType_.getString(), charset_);
    exchange.close();
    return status_.equals("200") && (!quiet || out.data() != nullptr);
  } catch (const std::bad_alloc&) {
    return false;
  }
}

const char* TessaryHttpImpl::post(const StringBuffer& url, const char* headerLine,
                                  const StringBuffer& body, StringBuffer& response) {
  try {
    HttpTarget target;
    crackTarget(url.getString(), target);
    HttpExchange exchange(session_.get());
    // The reply's status is not asked for, so an error page counts as a reply and a redirect is
    // not followed.
    switch (exchange.send(target, "POST", username_.getString(), password_.getString(), headerLine,
                          body.getString(), static_cast<uint32_t>(body.getSize()))) {
    case HttpExchange::Outcome::NotConnected:
      return "Failed to make Internet connection";
    case HttpExchange::Outcome::NotOpened:
      return "Failed to open HTTP request";
    case HttpExchange::Outcome::NotSent:
      return "Failed to send HTTP request";
    case HttpExchange::Outcome::Sent:
      break;
    }
    const int32_t start = response.getSize();
    // StringBuffer sizes are signed 32-bit. With 8 bytes already present the room is 2147483638.
    const uint64_t room = uint64_t(std::numeric_limits<int32_t>::max()) - 1 - uint64_t(start);
    const HttpExchange::Body read =
        exchange.readBody(room, [&response](const char* bytes, uint32_t n) {
          // Caught here, a lack of memory becomes a failed read and passes through the chopEnd
          // below. The outer catch would leave the partial reply in place.
          try {
            response.appendBytes(bytes, static_cast<int32_t>(n));
            return true;
          } catch (const std::bad_alloc&) {
            return false;
          }
        });
    if (read != HttpExchange::Body::Read) {
      response.chopEnd(response.getSize() - start);
      if (read == HttpExchange::Body::TooLarge) return "HTTP response is too large";
      // A reply cut short would otherwise pass for the whole reply.
      return "Failed to read HTTP response";
    }
    return nullptr;
  } catch (const std::bad_alloc&) {
    return "Failed to send HTTP request";
  }
}

bool TessaryHttpImpl::httpPostForm(const StringBuffer& url, const StringBuffer& body,
                                   StringBuffer& response) {
  return post(url, kFormHeaderLine, body, response) == nullptr;
}

bool TessaryHttpImpl::httpPostXml(const StringBuffer& url, const StringBuffer& body,
                                  StringBuffer& response, StringBuffer& errorText) {
  const char* reason = post(url, kXmlHeaderLine, body, response);
  if (!reason) return true;
  errorText.append(reason);
  return false;
}

void charsetOfContentType(const char* contentType, StringBuffer& charset) {
  charset.clear();
  const char* name = findNoCase(contentType, "charset=");
  if (!name) return;
  // Skips the 8 characters of "charset=". Quotes around the name are kept as part of it.
  name += 8;
  const char* end = name;
  while (*end && *end != ';')
    ++end;
  charset.appendBytes(name, static_cast<int32_t>(end - name));
}

} // namespace tessaryxml
