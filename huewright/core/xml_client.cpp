/*
 * Wraps the XML component's COM calls so that callers deal in UTF-8 strings, smart pointers and
 * plain results. Text goes in through bstr and comes back through utf8, and createXmlObject
 * supplies the object the node functions work on. Where the component's failure is explained, the
 * words come from the calling thread's COM error object, read by errorDescription. A save passes
 * through a temporary file whose bytes are read back and handed to atomicfile::replace.
 */
#include "huewright/core/xml_client.h"

#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <sstream>

#include "platform/charset/utf.h"
#include "platform/com/activation.h"
#include "platform/com/error_info.h"
#include "platform/system/files.h"
#include "platform/vbrt/text.h"

namespace huewright::xml {

Bstr bstr(const std::string& utf8) {
  // The buffer is made for the longest possible result and then cut to what was written; the
  // converter counts in bytes, two to a UTF-16 unit, hence the halving.
  std::u16string out(charset::maxUtf16BytesForUtf8(utf8.size()) / 2, u'\0');
  out.resize(charset::utf8ToUtf16le(utf8.data(), utf8.size(), reinterpret_cast<char*>(out.data())) /
             2);
  return Bstr(out);
}

std::string utf8(const Bstr& text) {
  const std::u16string_view v = text.view();
  std::string out(charset::maxUtf8BytesForUtf16(v.size() * 2), '\0');
  out.resize(
      charset::utf16leToUtf8(reinterpret_cast<const char*>(v.data()), v.size() * 2, out.data()));
  return out;
}

namespace {
// The thread's error description, when the runtime left one.
std::string errorDescription() {
  IErrorInfo* info = nullptr;
  // GetErrorInfo hands the error object over and clears it for the thread, so a description can be
  // fetched only once. With none left it returns S_FALSE, which SUCCEEDED would accept, so the
  // test is for S_OK itself.
  if (GetErrorInfo(0, &info) != S_OK || !info) return std::string();
  Bstr text;
  info->GetDescription(text.out());
  info->Release();
  return utf8(text);
}
} // namespace

ComPtr<ITessaryXml> createXmlObject(std::string& reason) {
  ComPtr<ITessaryXml> xml;
  const HRESULT hr = CoCreateInstance(tessaryxml::CLSID_TessaryXml, nullptr, CLSCTX_INPROC_SERVER,
                                      tessaryxml::IID_ITessaryXml, xml.putVoid());
  if (SUCCEEDED(hr) && xml) return xml;
  reason = errorDescription();
  if (reason.empty()) reason = "error &H" + vbrt::Hex(static_cast<int32_t>(hr));
  return nullptr;
}

ComPtr<ITessaryXml> newChild(ITessaryXml* parent, const std::string& name,
                             const std::string& content) {
  ComPtr<ITessaryXml> child;
  parent->NewChild(bstr(name).get(), bstr(content).get(), child.put());
  return child;
}

void newValue(ITessaryXml* parent, const std::string& name, int32_t value) {
  newChild(parent, name, vbrt::CStr(value));
}

ComPtr<ITessaryXml> findChild(ITessaryXml* parent, const std::string& name) {
  ComPtr<ITessaryXml> child;
  if (!parent) return child;
  parent->FindChild(bstr(name).get(), child.put());
  return child;
}

std::string contentOf(ITessaryXml* node) {
  Bstr text;
  node->get_Content(text.out());
  return utf8(text);
}

std::string tagOf(ITessaryXml* node) {
  Bstr text;
  node->get_Tag(text.out());
  return utf8(text);
}

std::optional<std::string> childText(ITessaryXml* parent, const std::string& name) {
  // An element that exists but is empty gives an empty string; only a missing one gives nullopt.
  ComPtr<ITessaryXml> child = findChild(parent, name);
  if (!child) return std::nullopt;
  return contentOf(child.get());
}

bool loadFile(ITessaryXml* root, const std::string& fileName) {
  LONG ok = 0;
  const HRESULT hr = root->LoadXmlFile(bstr(sys::resolvePath(fileName)).get(), &ok);
  return SUCCEEDED(hr) && ok;
}

atomicfile::Result saveReplacing(ITessaryXml* root, const std::string& fileName,
                                 const atomicfile::Stamp* expected, std::string& error) {
  const std::string target = atomicfile::finalTarget(sys::resolvePath(fileName));
  // The component writes beside the file, under a name a later save sweeps
  // away should this process be killed before it is gone.
  const size_t slash = target.rfind('/');
  // An empty directory part stands for a name without a slash, which is then relative to the
  // working directory. mkstemp overwrites the six X's in place, so this must be a writable string.
  std::string temporary =
      (slash == std::string::npos ? std::string() : target.substr(0, slash + 1)) +
      atomicfile::temporaryPrefix(target) + std::to_string(getpid()) + "-XXXXXX";
  const int fd = mkstemp(temporary.data());
  if (fd < 0) {
    const atomicfile::Result refused{atomicfile::Result::NotStarted, errno};
    error = refused.reason();
    return refused;
  }
  // Only the reserved name is needed: the component gets the path and opens the file itself.
  close(fd);
  std::string bytes;
  const HRESULT hr = root->SaveXml(bstr(temporary).get());
  const bool read = SUCCEEDED(hr) && sys::readWholeFile(temporary, bytes, &error);
  // From here on the bytes are in memory, so the temporary file goes before any of the returns
  // below, whether the save succeeded or not.
  unlink(temporary.c_str());
  if (!SUCCEEDED(hr)) {
    // The component's log says why in its lines after the member's name and
    // the file's: the system's reason, then what could not be done.
    error.clear();
    std::istringstream log(errorDescription());
    for (std::string line; std::getline(log, line);) {
      if (!line.empty() && line.back() == '\r') line.pop_back();
      if (line.empty() || line[0] == '(' || line.rfind("filename:", 0) == 0) continue;
      error += (error.empty() ? "" : "; ") + line;
    }
    if (error.empty()) error = "the XML component could not write " + fileName;
  }
  if (!read) return {atomicfile::Result::NotWritten, EIO};
  const atomicfile::Result written = atomicfile::replace(target, bytes, expected);
  if (!written) error = written.reason();
  return written;
}

} // namespace huewright::xml
