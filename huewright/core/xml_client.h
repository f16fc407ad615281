#pragma once
// The program's side of the XML component: the XML object created by its
// class identifier, called through its vtable, with UTF-8 text on our side
// and COM strings on its. Session files and decorator scheme files are
// written and read through here.

#include <optional>
#include <string>

#include "platform/atomic_file/atomic_file.h"
#include "platform/com/bstr.h"
#include "platform/com/com_ptr.h"
#include "tessaryxml/com/interfaces.h"

namespace huewright::xml {

using com::Bstr;
using com::ComPtr;
using tessaryxml::ITessaryXml;

Bstr bstr(const std::string& utf8);
std::string utf8(const Bstr& text);

// A new XML object; null with the reason when the component cannot be created.
ComPtr<ITessaryXml> createXmlObject(std::string& reason);

ComPtr<ITessaryXml> newChild(ITessaryXml* parent, const std::string& name,
                             const std::string& content);
void newValue(ITessaryXml* parent, const std::string& name, int32_t value);
// The first child of that name; null when there is none (or no parent).
ComPtr<ITessaryXml> findChild(ITessaryXml* parent, const std::string& name);
std::string contentOf(ITessaryXml* node);
std::string tagOf(ITessaryXml* node);
// The text of a child element, when there is one.
std::optional<std::string> childText(ITessaryXml* parent, const std::string& name);

// Reads a file into the object; false when it cannot be read as XML.
bool loadFile(ITessaryXml* root, const std::string& fileName);

// Writes the document to fileName: the component's SaveXml writes it beside
// the file under a temporary name, and its bytes then replace the file by the
// rule every user file is written by (a temporary file renamed over it when
// whole, a link's target written, owner and permissions kept, a file the user
// may not write refused); with `expected`, only while the file is still as
// that stamp says (stage Changed otherwise). The reason in error when not
// written, the old file untouched.
atomicfile::Result saveReplacing(ITessaryXml* root, const std::string& fileName,
                                 const atomicfile::Stamp* expected, std::string& error);

} // namespace huewright::xml
