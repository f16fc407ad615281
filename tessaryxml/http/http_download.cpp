// downloadUrl: GetURL's download. Without a named proxy a failed attempt is tried once more
// with the other connection kind (the system's proxy settings, or direct), and the caller's
// flag keeps the kind tried last for the next download. A body larger than GetURL can hand
// back is not tried again: the other kind would fetch the same bytes.

#include <new>
#include <string>

#include "tessaryxml/http/tessary_http.h"

namespace tessaryxml {
namespace {

// A client of the kind the proxy and the flag choose, with the credentials when both are given.
std::unique_ptr<TessaryHttpImpl> newClient(const StringBuffer& proxy, bool useDirect,
                                           const char* username, const char* password) {
  std::unique_ptr<TessaryHttpImpl> client = !proxy.isEmpty()
                                                ? TessaryHttpImpl::newProxyHttp(proxy.getString())
                                            : useDirect ? TessaryHttpImpl::newDirectHttp()
                                                        : TessaryHttpImpl::newPreconfiguredHttp();
  if (client && username && password) {
    client->setUsername(username);
    client->setPassword(password);
  }
  return client;
}

void logError(LogBase* log, const char* text) {
  if (log) log->logError(text);
}

void logData(LogBase* log, const char* keyword, const char* value) {
  if (log) log->logData(keyword, value);
}

// Logs why a GET whose body passed the client's limit failed.
void logTooLarge(LogBase* log, const TessaryHttpImpl& client, const StringBuffer& url) {
  logError(log, "The response is larger than the component can return");
  logData(log, "limit", std::to_string(client.bodyLimit()).c_str());
  logData(log, "url", url.getString());
}

} // namespace

std::unique_ptr<TessaryHTTP> downloadUrl(const char* url, const char* proxy, const char* username,
                                         const char* password, DataBuffer& out, bool& useDirect,
                                         LogBase* log) {
  try {
    StringBuffer proxyText(proxy);
    proxyText.trim();
    const StringBuffer urlText(url);

    std::unique_ptr<TessaryHttpImpl> client = newClient(proxyText, useDirect, username, password);
    if (!client) {
      logError(log, "Failed to create HTTP object.");
      return nullptr;
    }
    const uint32_t start = out.getSize();
    if (client->httpGet(urlText, out)) return client;
    if (client->bodyTooLarge()) {
      logTooLarge(log, *client, urlText);
      return nullptr;
    }
    client.reset();

    if (!proxyText.isEmpty()) {
      logError(log, "Failed to download HTML with proxy");
      logData(log, "url", urlText.getString());
      logData(log, "proxy", proxyText.getString());
    } else {
      useDirect = !useDirect;
      client = newClient(proxyText, useDirect, username, password);
      if (!client) {
        logError(log, "Failed to create HTTP object (2).");
        return nullptr;
      }
      // The first attempt's response (an error page) gives way to the second's.
      if (out.getSize() > start) out.setLength(start);
      if (client->httpGet(urlText, out)) return client;
      if (client->bodyTooLarge()) {
        logTooLarge(log, *client, urlText);
        return nullptr;
      }
      client.reset();
      logError(log, "Failed to download HTML.");
      logData(log, "url", urlText.getString());
    }
    if (username && password) logData(log, "username", username);
    return nullptr;
  } catch (const std::bad_alloc&) {
    logError(log, "Failed to create HTTP object.");
    return nullptr;
  }
}

} // namespace tessaryxml
