// The members that compress and encrypt a node's content or its whole subtree in place, and
// undo it. Each but CompressSubtree does nothing at all, and succeeds, on a node without
// content. Undoing never replaces the content with a partial or wrong result: data that is
// not Base64, not whole deflate data or not XML leaves the node as it was, and data that
// inflates past the limit or whose decrypted padding is not intact is an error (almost every
// wrong password, though not all: the format carries no integrity check).

#include "tessaryxml/com/com_strings.h"
#include "tessaryxml/com/content_transforms.h"
#include "tessaryxml/com/parsed_tree.h"
#include "tessaryxml/com/tessary_xml.h"
#include "tessaryxml/xml/xml_reader.h"

namespace tessaryxml {
namespace {

constexpr const char* kParameterIsNull = "Parameter is NULL";
// The entry name under which node content passes through the zip objects.
constexpr const char* kNodeEntry = "x";

// The failure text of a deflate outcome, or null when it succeeded.
const char* deflateFailure(ZipOutcome outcome) {
  switch (outcome) {
  case ZipOutcome::NoEntry:
    return "Failed to get Zip entry";
  case ZipOutcome::Failed:
  case ZipOutcome::TooLarge:
    return kCompressFailed;
  case ZipOutcome::Done:
    break;
  }
  return nullptr;
}

// The bytes the node's Base64 content inflates to. Done only with at least one byte; TooLarge
// past the inflate limit; otherwise the content is not Base64, not whole deflate data or
// inflates to nothing.
ZipOutcome inflateContent(const TreeNode& node, DataBuffer& plain) {
  DataBuffer deflated;
  if (!decodeBase64Content(node, deflated)) return ZipOutcome::Failed;
  const ZipOutcome outcome = inflateThroughZip(kNodeEntry, deflated, plain);
  return outcome == ZipOutcome::Done && plain.getSize() == 0 ? ZipOutcome::Failed : outcome;
}

// Content that inflates past the limit is refused out loud: unlike damaged data it is a
// document the caller may want, and a silent success would hide why nothing changed.
HRESULT failTooLarge(MemberFrame& f) {
  return f.fail(kUnzipFailed, {{"limit", inflateLimitText().c_str()}});
}

} // namespace

void CTessaryXml::removeChildren() {
  for (int n = current_->numChildren(); n > 0; --n) {
    TreeNode* child = current_->firstChild();
    child->detach();
    // Children that objects stand on live on as trees of their own.
    if (child->treeRefCount() == 0) child->deleteTree();
  }
}

HRESULT CTessaryXml::CompressSubtree() {
  MemberFrame f = frame(FrameKind::Logged, "CompressSubtree");
  std::string tracking;
  return f.runGuarded(
      [&] {
        StringBuffer xml;
        current_->serialize(xml);
        tracking += 'a';
        DataBuffer serialized;
        serialized.borrow(xml.getString(), static_cast<uint32_t>(xml.getSize()));
        DataBuffer deflated;
        if (const char* failure =
                deflateFailure(deflateThroughZip(kNodeEntry, serialized, deflated, &tracking)))
          return f.fail(failure);
        if (deflated.getSize() > 0) {
          setBase64Content(*current_, deflated);
          current_->setCdata(true);
          tracking += 'e';
          removeChildren();
          tracking += 'f';
        }
        tracking += 'g';
        return f.succeed();
      },
      [&] {
        return f.fail("Unexpected exception in CompressSubtree", {{"tracking", tracking.c_str()}});
      });
}

HRESULT CTessaryXml::CompressNode() {
  if (!current_->hasContent()) return S_OK;
  MemberFrame f = frame(FrameKind::Logged, "CompressNode");
  return f.run([&] {
    DataBuffer content;
    borrowContent(*current_, content);
    DataBuffer deflated;
    if (const char* failure = deflateFailure(deflateThroughZip(kNodeEntry, content, deflated)))
      return f.fail(failure);
    if (deflated.getSize() > 0) setBase64Content(*current_, deflated);
    return f.succeed();
  });
}

HRESULT CTessaryXml::DecompressSubtree() {
  if (!current_->hasContent()) return S_OK;
  MemberFrame f = frame(FrameKind::Logged, "DecompressSubtree");
  return f.run([&] {
    DataBuffer plain;
    const ZipOutcome outcome = inflateContent(*current_, plain);
    if (outcome == ZipOutcome::TooLarge) return failTooLarge(f);
    if (outcome != ZipOutcome::Done) return f.succeed();
    ParsedTree parsed;
    parseBytes(plain.data(), plain.getSize(), nullptr, parsed.out());
    // Bytes without an element leave the node as it is. Otherwise the node takes the parsed
    // root's tag, content, attributes and children, and the parsed tree, now holding the
    // old ones, is dropped; the CDATA flag stays as it is.
    if (parsed.get()) current_->swapWithChildren(parsed.get());
    return f.succeed();
  });
}

HRESULT CTessaryXml::DecompressNode() {
  if (!current_->hasContent()) return S_OK;
  MemberFrame f = frame(FrameKind::Logged, "DecompressNode");
  return f.run([&] {
    DataBuffer plain;
    const ZipOutcome outcome = inflateContent(*current_, plain);
    if (outcome == ZipOutcome::TooLarge) return failTooLarge(f);
    if (outcome == ZipOutcome::Done) current_->setContentFromBuffer(plain);
    return f.succeed();
  });
}

template <class Work>
HRESULT CTessaryXml::passwordMember(const char* name, BSTR password, Work work) {
  if (!current_->hasContent()) return S_OK;
  MemberFrame f = frame(FrameKind::Logged, name);
  if (!password) return f.fail(kParameterIsNull);
  return f.run([&] {
    // The password in the ANSI code page, not through the object's converter.
    const StringBuffer key = argToAnsi(password);
    return work(f, key.getString());
  });
}

HRESULT CTessaryXml::EncryptNode(BSTR password) {
  return passwordMember("EncryptNode", password, [&](MemberFrame& f, const char* key) {
    DataBuffer content;
    borrowContent(*current_, content);
    DataBuffer sealed;
    if (!aesEncrypt(key, content, sealed)) return f.fail(kEncryptFailed);
    setBase64Content(*current_, sealed);
    return f.succeed();
  });
}

HRESULT CTessaryXml::DecryptNode(BSTR password) {
  return passwordMember("DecryptNode", password, [&](MemberFrame& f, const char* key) {
    DataBuffer sealed;
    if (!decodeBase64Content(*current_, sealed)) return f.succeed();
    DataBuffer plain;
    if (!aesDecrypt(key, sealed, plain)) return f.fail(kDecryptFailed);
    current_->setContentFromBuffer(plain);
    return f.succeed();
  });
}

} // namespace tessaryxml
