// The members that read and change what a node carries (tag, content, CDATA flag,
// attributes, the declaration), exchange nodes between objects, load and save documents,
// sort children, step through records and read the object's log.

#include "platform/charset/code_pages.h"
#include "platform/com/bstr.h"
#include "tessaryxml/base/file_sys.h"
#include "tessaryxml/base/progress_monitor.h"
#include "tessaryxml/charset/charset_tables.h"
#include "tessaryxml/charset/charset_utf8_cache.h"
#include "tessaryxml/com/com_strings.h"
#include "tessaryxml/com/parsed_tree.h"
#include "tessaryxml/com/tessary_xml.h"
#include "tessaryxml/com/text_in_chunks.h"
#include "tessaryxml/com/written_text.h"
#include "tessaryxml/xml/xml_reader.h"

namespace tessaryxml {
namespace {

constexpr const char* kParameterIsNull = "Parameter is NULL";
constexpr const char* kParseFailed = "Failed to parse XML data (5)";

// Progress of a parse raises ParsePercentDone through the object: event 103, sub id 0.
constexpr int32_t kParseEventId = 103;
constexpr uint32_t kPercentTotal = 100;

// A property whose text fill() writes in the ANSI code page.
template <class Fill> HRESULT ansiTextProperty(BSTR* pVal, Fill fill) {
  if (!pVal) return E_POINTER;
  *pVal = nullptr;
  return guardPlain([&] {
    StringBuffer text;
    fill(text);
    *pVal = text.toBstr().detach();
    return S_OK;
  });
}

} // namespace

HRESULT CTessaryXml::get_Version(BSTR* pVal) {
  if (!pVal) return E_POINTER;
  return guardPlain([&] {
    *pVal = utf8ToNewBstr(kComponentVersion);
    return S_OK;
  });
}

HRESULT CTessaryXml::get_NumAttributes(LONG* pVal) {
  if (!pVal) return E_POINTER;
  *pVal = current_->attributeCount();
  return S_OK;
}

HRESULT CTessaryXml::get_Tag(BSTR* pVal) {
  if (!pVal) return E_POINTER;
  *pVal = nullptr;
  return guardPlain([&] {
    *pVal = orEmptyBstr(current_->tagToBstr());
    return S_OK;
  });
}

HRESULT CTessaryXml::put_Tag(BSTR newVal) {
  return guardPlain([&] {
    StringBuffer tag;
    argToUtf8(converter(), newVal, tag);
    current_->setTag(view(tag));
    return S_OK;
  });
}

HRESULT CTessaryXml::get_Content(BSTR* pVal) {
  if (!pVal) return E_POINTER;
  *pVal = nullptr;
  return guardPlain([&] {
    *pVal = current_->hasContent() ? orEmptyBstr(current_->contentToBstr()) : utf8ToNewBstr({});
    return S_OK;
  });
}

HRESULT CTessaryXml::put_Content(BSTR newVal) {
  return guardPlain([&] {
    StringBuffer content;
    argToUtf8(converter(), newVal, content);
    if (content.isEmpty()) {
      current_->setContent(nullptr); // empties a content, creates none
    } else {
      current_->setContentBytes(content.getString(), static_cast<size_t>(content.getSize()));
    }
    return S_OK;
  });
}

HRESULT CTessaryXml::get_NumChildren(LONG* pVal) {
  if (!pVal) return E_POINTER;
  *pVal = current_->numChildren();
  return S_OK;
}

HRESULT CTessaryXml::get_Cdata(LONG* pVal) {
  if (!pVal) return E_POINTER;
  *pVal = current_->cdata() ? 1 : 0;
  return S_OK;
}

HRESULT CTessaryXml::put_Cdata(LONG newVal) {
  current_->setCdata(newVal != 0);
  return S_OK;
}

HRESULT CTessaryXml::AppendToContent(BSTR str) {
  return guardPlain([&] {
    StringBuffer text;
    argToUtf8(converter(), str, text);
    if (!text.isEmpty()) current_->appendContent(view(text));
    return S_OK;
  });
}

HRESULT CTessaryXml::get_Encoding(BSTR* pVal) {
  return ansiTextProperty(pVal, [&](StringBuffer& value) {
    bool found = false;
    current_->getEncoding(value, found);
  });
}

HRESULT CTessaryXml::get_Standalone(BSTR* pVal) {
  return ansiTextProperty(pVal, [&](StringBuffer& value) {
    bool found = false;
    current_->getStandalone(value, found);
  });
}

namespace {

// A declaration value as the put members take it: trimmed, and without the blanks, line ends
// and markup characters that would break the declaration.
StringBuffer declarationValue(BSTR text) {
  StringBuffer value = argToAnsi(text);
  value.trim();
  for (char c : {' ', '\n', '\r', '>', '<', '/'})
    value.removeChar(c);
  return value;
}

} // namespace

HRESULT CTessaryXml::put_Encoding(BSTR newVal) {
  return guardPlain([&] {
    current_->setEncoding(declarationValue(newVal).getString());
    return S_OK;
  });
}

HRESULT CTessaryXml::put_Standalone(BSTR newVal) {
  return guardPlain([&] {
    current_->setStandalone(declarationValue(newVal).getString());
    return S_OK;
  });
}

HRESULT CTessaryXml::get_ErrorLogText(BSTR* pVal) {
  return ansiTextProperty(pVal, [&](StringBuffer& text) { logger_.getTextLog(text); });
}

HRESULT CTessaryXml::get_ErrorLogHtml(BSTR* pVal) {
  return ansiTextProperty(pVal, [&](StringBuffer& text) { logger_.getHtmlLog(text); });
}

HRESULT CTessaryXml::get_ErrorLogXml(BSTR* pVal) {
  return ansiTextProperty(pVal, [&](StringBuffer& text) { logger_.getXmlLog(text); });
}

HRESULT CTessaryXml::ErrorLogClear() {
  logger_.clearLog();
  return S_OK;
}

// Attributes.

HRESULT CTessaryXml::AddAttribute(BSTR name, BSTR value) {
  MemberFrame f = frame(FrameKind::Quiet, "AddAttribute");
  if (!name) return f.fail(kParameterIsNull);
  return f.run([&] {
    StringBuffer n, v;
    argToUtf8(converter(), name, n);
    argToUtf8(converter(), value, v);
    current_->addAttribute(n.getString(), v.getString());
    return f.succeed();
  });
}

HRESULT CTessaryXml::UpdateAttribute(BSTR name, BSTR value) {
  return guardPlain([&] {
    StringBuffer n, v;
    argToUtf8(converter(), name, n);
    argToUtf8(converter(), value, v);
    // Any attribute of the name goes, and the new pair stands last.
    if (!n.isEmpty()) current_->updateAttribute(n.getString(), v.getString());
    return S_OK;
  });
}

HRESULT CTessaryXml::RemoveAttribute(BSTR name) {
  MemberFrame f = frame(FrameKind::Quiet, "RemoveAttribute");
  if (!name) return f.fail(kParameterIsNull);
  return f.run([&] {
    StringBuffer n;
    argToTrimmedUtf8(converter(), name, n);
    current_->removeAttribute(n.getString());
    return f.succeed();
  });
}

HRESULT CTessaryXml::RemoveAllAttributes() {
  MemberFrame f = frame(FrameKind::Quiet, "RemoveAllAttributes");
  return f.run([&] {
    current_->removeAllAttributes();
    return f.succeed();
  });
}

HRESULT CTessaryXml::GetAttributeName(LONG index, BSTR* name) {
  MemberFrame f = frame(FrameKind::Quiet, "GetAttributeName");
  if (!name) return f.fail(kParameterIsNull);
  *name = nullptr;
  return f.run([&] {
    StringBuffer n;
    current_->attributeName(index, n);
    if (n.isEmpty()) return f.fail("No attribute at this index", {{"index", index}});
    *name = utf8ToNewBstr(view(n));
    return f.succeed();
  });
}

HRESULT CTessaryXml::GetAttributeValue(LONG index, BSTR* value) {
  MemberFrame f = frame(FrameKind::Quiet, "GetAttributeValue");
  if (!value) return f.fail(kParameterIsNull);
  *value = nullptr;
  return f.run([&] {
    StringBuffer v;
    current_->attributeValue(index, v);
    *value = utf8ToNewBstr(view(v));
    return f.succeed();
  });
}

HRESULT CTessaryXml::GetAttrValue(BSTR name, BSTR* value) {
  MemberFrame f = frame(FrameKind::Quiet, "GetAttrValue");
  if (value) *value = nullptr;
  if (!value || !name) return f.fail(kParameterIsNull);
  return f.run([&] {
    StringBuffer n, v;
    argToTrimmedUtf8(converter(), name, n);
    current_->attributeValueOf(n.getString(), v);
    *value = utf8ToNewBstr(view(v));
    return f.succeed();
  });
}

HRESULT CTessaryXml::HasAttrWithValue(BSTR name, BSTR value, LONG* retval) {
  MemberFrame f = frame(FrameKind::Quiet, "HasAttrWithValue");
  if (retval) *retval = 0;
  if (!name || !retval) return f.fail(kParameterIsNull);
  return f.run([&] {
    StringBuffer n, v;
    argToTrimmedUtf8(converter(), name, n);
    argToUtf8(converter(), value, v);
    *retval = current_->hasAttrWithValue(n.getString(), v.getString()) ? 1 : 0;
    return f.succeed();
  });
}

// Exchanges between objects.

HRESULT CTessaryXml::SwapNode(ITessaryXml* node) {
  MemberFrame f = frame(FrameKind::Quiet, "SwapNode");
  if (!node) return f.fail(kParameterIsNull);
  return f.run([&] {
    TreeNode* other = nodeOf(node);
    if (!other) return f.fail("Unexpected error.");
    current_->swapContent(other);
    return f.succeed();
  });
}

HRESULT CTessaryXml::SwapTree(ITessaryXml* tree) {
  MemberFrame f = frame(FrameKind::Quiet, "SwapTree");
  if (!tree) return f.fail(kParameterIsNull);
  return f.run([&] {
    TreeNode* other = nodeOf(tree);
    if (!other) return f.fail("Unexpected error.");
    // Exchanging a node's children with those of its own ancestor or descendant would make
    // the tree a loop; it is refused and nothing changes.
    if (other != current_ && !current_->swapWithChildren(other)) {
      return f.fail("Cannot swap a node with its own ancestor or descendant");
    }
    return f.succeed();
  });
}

HRESULT CTessaryXml::AddChildTree(ITessaryXml* tree) {
  MemberFrame f = frame(FrameKind::Quiet, "AddChildTree");
  if (!tree) return f.fail(kParameterIsNull);
  return f.run([&] {
    TreeNode* other = nodeOf(tree);
    if (!other) return f.fail("Unexpected error.");
    // A root, this node or one of its ancestors cannot become this node's child: the node
    // stays a tree of its own and the member still succeeds.
    other->detach();
    current_->attachChild(other);
    return f.succeed();
  });
}

// Load and save.

HRESULT CTessaryXml::LoadXml(BSTR xmlData, LONG* success) {
  MemberFrame f = frame(FrameKind::Logged, "LoadXml");
  if (!xmlData || !success) return f.fail(kParameterIsNull);
  *success = 0;
  return f.run(
      [&] {
        // The text's UTF-8 form is made once, straight into the reader's own copy.
        ProgressMonitor progress(kParseEventId, 0, this, kPercentTotal);
        ParsedTree parsed;
        parseUtf16leText(reinterpret_cast<const char*>(xmlData), size_t{SysStringLen(xmlData)} * 2,
                         &progress, &logger_, parsed.out());
        if (!parsed.get()) return f.fail(kParseFailed);
        replaceTree(parsed.release());
        // The tree holds UTF-8 now, whatever the text declared.
        current_->setEncoding("utf-8");
        *success = 1;
        return f.succeed();
      },
      "Unexpected error in LoadXml");
}

HRESULT CTessaryXml::LoadXmlV(VARIANT xmlData, LONG* success) {
  MemberFrame f = frame(FrameKind::Logged, "LoadXmlV");
  if (!success) return f.fail(kParameterIsNull);
  *success = 0;
  return f.run(
      [&] {
        DataBuffer bytes;
        bytes.appendVariant(&xmlData);
        ProgressMonitor progress(kParseEventId, 0, this, kPercentTotal);
        ParsedTree parsed;
        parseDataBuffer(bytes, &progress, &logger_, parsed.out());
        if (!parsed.get()) return f.fail(kParseFailed);
        replaceTree(parsed.release());
        *success = 1;
        return f.succeed();
      },
      "Unexpected error in LoadXmlV");
}

HRESULT CTessaryXml::LoadXmlFile(BSTR fileName, LONG* success) {
  MemberFrame f = frame(FrameKind::Logged, "LoadXmlFile");
  if (!fileName || !success) return f.fail(kParameterIsNull);
  *success = 0;
  StringBuffer ansiName;
  return f.runGuarded(
      [&] {
        ansiName = argToAnsi(fileName);
        ansiName.trim();
        ProgressMonitor progress(kParseEventId, 0, this, kPercentTotal);
        ParsedTree parsed;
        parseXmlFileWide(fileName, &logger_, &progress, parsed.out());
        if (!parsed.get()) {
          // Once more by the trimmed name, with a fresh log.
          f.restart();
          parseXmlFile(ansiName.getString(), &logger_, &progress, parsed.out());
        }
        if (!parsed.get()) {
          // A missing, unreadable or empty file is reported by the result, not as a failure.
          f.logFailure("Failed to parse file", {{"filename", ansiName.getString()}});
          return S_OK;
        }
        replaceTree(parsed.release());
        f.logInfo("Loaded XML File", {{"filename", ansiName.getString()}});
        *success = 1;
        return f.succeed();
      },
      [&] {
        return f.fail("Unexpected error in LoadXmlFile", {{"filename", ansiName.getString()}});
      });
}

HRESULT CTessaryXml::SaveXml(BSTR fileName) {
  MemberFrame f = frame(FrameKind::Logged, "SaveXml");
  if (!fileName) return f.fail(kParameterIsNull);
  return f.run([&] {
    StringBuffer encoding;
    bool declared = false;
    current_->getEncoding(encoding, declared);
    if (!declared) {
      // The document keeps the declaration it gains here.
      current_->setEncoding("utf-8");
      encoding.setString("utf-8");
    }
    const bool utf8 = encoding.equalsNoCase("utf-8");
    CharsetConvert target;
    const SingleByteEncodeTable* table = nullptr;
    if (!utf8) {
      target.setFromCharset("utf-8", nullptr);
      // A name the component does not know leaves the converter's first target, iso-8859-1:
      // the text is written in it and the declaration keeps the name, which the reader
      // takes back as iso-8859-1.
      target.setToCharset(encoding.getString(), nullptr);
      // (The pages that compose on reading write their accented letters as base and mark,
      // which the converter below does.)
      table = charset::composesOnDecode(target.toCodePage()) ? nullptr
                                                             : encodeTableFor(target.toCodePage());
    }
    if (utf8 || table) {
      // UTF-8, or a page of one byte a character: written to the file as it is made.
      size_t dropped = 0;
      FileReplacement file(fileName);
      writeTextInChunks(*current_, file, table, &dropped);
      if (file.finish(&logger_)) {
        if (dropped)
          f.logInfo("Characters the declared encoding cannot hold were dropped",
                    {{"encoding", encoding.getString()}});
        return f.succeed();
      }
      // Once more by the ANSI name, with a fresh log.
      f.restart();
      const StringBuffer ansiName = argToAnsi(fileName);
      FileReplacement again(ansiName.getString());
      writeTextInChunks(*current_, again, table, nullptr);
      if (again.finish(&logger_)) return f.succeed();
      return f.failAsLogged();
    }

    WrittenText text;
    OutBuffer& xml = text.buffer();
    current_->serialize(xml);
    DataBuffer converted;
    // The converters take texts below 4 GiB.
    size_t size = xml.size();
    if (size > UINT32_MAX - 16)
      return f.fail("The document is too large to write in its declared encoding",
                    {{"encoding", encoding.getString()}});
    const auto* bytes = reinterpret_cast<const uint8_t*>(xml.data());
    const uint32_t count = static_cast<uint32_t>(size);
    if (!target.convertDirect(bytes, count, converted, nullptr)) {
      converted.clear();
      DataBuffer source;
      source.borrow(bytes, count);
      Utf8Cache cache;
      target.convertWithSubstitutes(source, converted, 0, '?', cache);
      // Not even the markup came out: the converter cannot write this charset at all, and
      // an empty file in place of the old one would lose the document.
      if (converted.getSize() == 0)
        return f.fail("The declared encoding cannot be written, the file was not written",
                      {{"encoding", encoding.getString()}});
      f.logInfo("Characters the declared encoding cannot hold were dropped",
                {{"encoding", encoding.getString()}});
    }
    const auto* data = reinterpret_cast<const char*>(converted.data());
    size = converted.getSize();

    if (FileSys::writeFile(fileName, data, size, &logger_)) return f.succeed();
    // Once more by the ANSI name, with a fresh log.
    f.restart();
    const StringBuffer ansiName = argToAnsi(fileName);
    if (FileSys::writeFile(ansiName.getString(), data, size, &logger_)) return f.succeed();
    return f.failAsLogged();
  });
}

HRESULT CTessaryXml::GetXml(BSTR* xmlData) {
  MemberFrame f = frame(FrameKind::Quiet, "GetXml");
  if (!xmlData) return f.fail(kParameterIsNull);
  *xmlData = nullptr;
  return f.run([&] {
    WrittenText text;
    current_->serialize(text.buffer());
    *xmlData = utf8ToNewBstr({text.buffer().data(), text.buffer().size()});
    return f.succeed();
  });
}

HRESULT CTessaryXml::SaveXmlLog(BSTR fileName) {
  MemberFrame f = frame(FrameKind::LoggedKeep, "SaveXmlLog");
  if (!fileName) return f.fail(kParameterIsNull);
  return f.runGuarded(
      [&] {
        StringBuffer name = argToAnsi(fileName);
        name.trim();
        // The log is a convenience: a file that cannot be written is not a failure.
        logger_.saveXmlLog(false, name.getString());
        return f.succeed();
      },
      [&] {
        f.logFailure("Unexpected error in SaveXmlLog.");
        return S_OK;
      });
}

// Sorts and records.

HRESULT CTessaryXml::SortByTag(LONG ascending) {
  return guardPlain([&] {
    current_->sortByTag(ascending);
    return S_OK;
  });
}

HRESULT CTessaryXml::SortByContent(LONG ascending) {
  return guardPlain([&] {
    current_->sortByContent(ascending);
    return S_OK;
  });
}

HRESULT CTessaryXml::SortByAttribute(BSTR attrName, LONG ascending) {
  return guardPlain([&] {
    StringBuffer name;
    argToTrimmedUtf8(converter(), attrName, name);
    current_->sortByAttribute(name.getString(), ascending);
    return S_OK;
  });
}

HRESULT CTessaryXml::SortRecordsByContent(BSTR sortTag, LONG ascending) {
  return guardPlain([&] {
    StringBuffer tag;
    argToTrimmedUtf8(converter(), sortTag, tag);
    current_->sortRecordsByContent(tag.getString(), ascending);
    return S_OK;
  });
}

HRESULT CTessaryXml::SortRecordsByAttribute(BSTR sortTag, BSTR attrName, LONG ascending) {
  return guardPlain([&] {
    StringBuffer tag, name;
    argToTrimmedUtf8(converter(), sortTag, tag);
    argToTrimmedUtf8(converter(), attrName, name);
    current_->sortRecordsByAttribute(tag.getString(), name.getString(), ascending);
    return S_OK;
  });
}

HRESULT CTessaryXml::FindNextRecord(BSTR Tag, BSTR contentPattern, ITessaryXml** node) {
  if (!node) return S_OK;
  *node = nullptr;
  return guardPlain([&] {
    StringBuffer tag, pattern;
    argToTrimmedUtf8(converter(), Tag, tag);
    argToUtf8(converter(), contentPattern, pattern);
    *node = wrapNode(current_->findNextRecord(tag.getString(), pattern.getString()));
    return S_OK;
  });
}

} // namespace tessaryxml
