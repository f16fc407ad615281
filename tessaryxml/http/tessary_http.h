#pragma once

// The component's HTTP client: GET into a DataBuffer, following "302" redirects by hand, and
// POST of a form or an XML text, over an internet session of one connection kind (the
// system's proxy settings, direct, or a named proxy). downloadUrl wraps it for GetURL: it
// tries a second connection kind when the first fails.
//
// Every call is synchronous. A client lives for one download or post; its response buffers
// describe the last GET only. Redirects are followed at most kMaxRedirects deep, a relative
// Location resolved against the URL that answered, and the credentials go only to the server
// they were given for. A GET takes no more than its body limit.

#include <cstdint>
#include <memory>

#include "platform/inet/inet.h"
#include "tessaryxml/base/data_buffer.h"
#include "tessaryxml/base/log_base.h"
#include "tessaryxml/base/string_buffer.h"

namespace tessaryxml {

struct HttpTarget;

class TessaryHTTP {
public:
  virtual ~TessaryHTTP();
  // True once the request was sent and its response read, whatever the HTTP status; the
  // response is appended.
  virtual bool httpPostForm(const StringBuffer& url, const StringBuffer& body,
                            StringBuffer& response) = 0;
  // As httpGet, and false also when the out buffer holds no data block afterwards.
  virtual bool httpGetQuiet(const StringBuffer& url, DataBuffer& out) = 0;
  // True when the final status is "200"; the body is appended to out either way.
  virtual bool httpGet(const StringBuffer& url, DataBuffer& out) = 0;
  // The charset named by the last GET response's content type.
  virtual const char* charsetText() = 0;
  // The status code of the last GET response, as text.
  virtual const char* statusText() = 0;
  // As httpPostForm with an XML body; on failure the reason is appended to errorText.
  virtual bool httpPostXml(const StringBuffer& url, const StringBuffer& body,
                           StringBuffer& response, StringBuffer& errorText) = 0;

  // Both are kept trimmed.
  void setUsername(const char* text);
  void setPassword(const char* text);

protected:
  StringBuffer username_;
  StringBuffer password_;
};

class TessaryHttpImpl : public TessaryHTTP {
public:
  static constexpr int kMaxRedirects = 10;
  // The most bytes a GET takes unless set otherwise: the largest byte array a VARIANT
  // holds, which is what GetURL hands back.
  static constexpr uint64_t kMaxBody = 0x7FFFFFFF;

  // Null only when memory runs out. A session the platform refuses (a proxy it cannot use)
  // still gives a client, whose every request then fails at the connection.
  static std::unique_ptr<TessaryHttpImpl> newDirectHttp();
  static std::unique_ptr<TessaryHttpImpl> newPreconfiguredHttp();
  static std::unique_ptr<TessaryHttpImpl> newProxyHttp(const char* proxy);

  TessaryHttpImpl(DWORD accessType, const char* proxy);
  ~TessaryHttpImpl() override;

  bool httpPostForm(const StringBuffer& url, const StringBuffer& body,
                    StringBuffer& response) override;
  bool httpGetQuiet(const StringBuffer& url, DataBuffer& out) override;
  bool httpGet(const StringBuffer& url, DataBuffer& out) override;
  const char* charsetText() override { return charset_.getString(); }
  const char* statusText() override { return status_.getString(); }
  bool httpPostXml(const StringBuffer& url, const StringBuffer& body, StringBuffer& response,
                   StringBuffer& errorText) override;

  // The last GET response's content type and header lines (LF after each).
  const char* contentTypeText() const { return contentType_.getString(); }
  const char* headerText() const { return headers_.getString(); }

  // A response body longer than the limit fails its GET as soon as it passes it (or at once,
  // when its declared length does); bodyTooLarge then tells that this was why.
  void setBodyLimit(uint64_t limit) { bodyLimit_ = limit; }
  uint64_t bodyLimit() const { return bodyLimit_; }
  bool bodyTooLarge() const { return bodyTooLarge_; }

private:
  bool get(const StringBuffer& url, DataBuffer& out, bool quiet, int redirects,
           const HttpTarget* origin);
  // The reason of a failure, or null once the request was sent and its response read.
  const char* post(const StringBuffer& url, const char* headerLine, const StringBuffer& body,
                   StringBuffer& response);

  inet::Handle session_;
  StringBuffer contentType_;
  StringBuffer status_;
  StringBuffer headers_;
  StringBuffer charset_;
  uint64_t bodyLimit_ = kMaxBody;
  bool bodyTooLarge_ = false;
};

// The charset a Content-Type names: what follows "charset=" (ASCII letters compared without
// regard to case) up to the next ';' or the end; empty when it names none.
void charsetOfContentType(const char* contentType, StringBuffer& charset);

// Fetches url into out with a client of the kind the proxy and useDirect choose, and on
// failure once more with the other kind (not when a proxy is named); useDirect then tells
// the kind that was tried last. Answers the client that succeeded, or null, with the reasons
// in the log when there is one. username and password are set on the client when both are
// given (not null).
std::unique_ptr<TessaryHTTP> downloadUrl(const char* url, const char* proxy, const char* username,
                                         const char* password, DataBuffer& out, bool& useDirect,
                                         LogBase* log);

} // namespace tessaryxml
