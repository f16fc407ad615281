// The members that talk HTTP: HttpPost sends the subtree as an XML text and reads the reply
// as a document, GetURL fetches the bytes of a URL or, failing that, of a local file. The
// client gives up on a server that does not answer (connect and receive time limits), so
// neither member can hang.

#include "tessaryxml/com/com_strings.h"
#include "tessaryxml/com/parsed_tree.h"
#include "tessaryxml/com/tessary_xml.h"
#include "tessaryxml/http/tessary_http.h"
#include "tessaryxml/xml/xml_reader.h"

namespace tessaryxml {
namespace {

// A file name rather than a URL: a drive path ("C:...") as the component has always taken
// it, or an absolute path, this system's way of naming a local file.
bool isLocalPath(const StringBuffer& url) {
  return url.charAt(1) == ':' || url.charAt(0) == '/';
}

} // namespace

HRESULT CTessaryXml::HttpPost(BSTR url, ITessaryXml** response) {
  MemberFrame f = frame(FrameKind::Logged, "HttpPost");
  if (!url || !response) return f.fail("URL or response parameter is null");
  *response = nullptr;
  StringBuffer target = argToAnsi(url);
  target.trim();
  if (target.isEmpty()) return f.fail("URL parameter is empty");
  // These failures set no COM error information: the log holds them.
  return f.runGuarded(
      [&] {
        StringBuffer body;
        current_->serialize(body);
        const std::unique_ptr<TessaryHttpImpl> client = TessaryHttpImpl::newPreconfiguredHttp();
        if (!client) {
          f.logFailure("Failed to create HTTP object");
          return E_FAIL;
        }
        StringBuffer reply, reason;
        if (!client->httpPostXml(target, body, reply, reason)) {
          StringBuffer message("HTTP Post failed: ");
          message.appendBuffer(reason);
          f.logFailure(message.getString());
          return f.succeed();
        }
        ParsedTree parsed;
        parseStringBuffer(reply, &logger_, nullptr, parsed.out());
        if (!parsed.get()) {
          reply.trim();
          f.logFailure("Failed to parse response", {{"response", reply.getString()}});
          return f.succeed();
        }
        *response = wrapNode(parsed.get());
        if (*response) parsed.release();
        return f.succeed();
      },
      [&] {
        f.logFailure("Unexpected error.");
        return E_FAIL;
      });
}

HRESULT CTessaryXml::GetURL(BSTR url, BSTR proxy, BSTR username, BSTR password, VARIANT* anyData) {
  if (!anyData) return E_POINTER;
  MemberFrame f = frame(FrameKind::Logged, "GetURL");
  VariantInit(anyData);
  return f.run([&] {
    const StringBuffer target = argToAnsi(url);
    DataBuffer bytes;
    auto answer = [&] {
      if (!bytes.toVariant(anyData)) throw std::bad_alloc();
      return f.succeed();
    };
    if (isLocalPath(target)) {
      if (bytes.loadFile(target.getString(), &logger_)) return answer();
      return f.fail("Failed to load HTML file.", {{"filename", target.getString()}});
    }
    bool useDirect = false;
    if (downloadUrl(target.getString(), argToAnsi(proxy).getString(),
                    argToAnsi(username).getString(), argToAnsi(password).getString(), bytes,
                    useDirect, &logger_))
      return answer();
    // What a failed download left (an error page) is not the file's.
    bytes.clear();
    if (bytes.loadFile(target.getString(), &logger_)) return answer();
    return f.fail("Failed to create Tessary HTTP object");
  });
}

} // namespace tessaryxml
