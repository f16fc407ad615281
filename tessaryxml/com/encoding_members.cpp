// The members that turn a node's content into encoded words, Base64 binary content (zipped
// and encrypted as the caller's flags say) and back.

#include "tessaryxml/base/content_coding.h"
#include "tessaryxml/com/com_strings.h"
#include "tessaryxml/com/content_transforms.h"
#include "tessaryxml/com/tessary_xml.h"

namespace tessaryxml {
namespace {

// Arrays of strings, VARIANTs or objects carry addresses, not data: refused rather than
// stored as garbage, and the node keeps what it had.
constexpr const char* kBytesRefused = "The bytes of this VARIANT cannot be taken";
constexpr const char* kBinaryEntry = "data.dat";

// A byte result for the caller; a VARIANT that cannot be made is memory running out.
void toVariant(const DataBuffer& bytes, VARIANT* out) {
  if (!bytes.toVariant(out)) throw std::bad_alloc();
}

} // namespace

HRESULT CTessaryXml::encodedWordMember(const char* name, char form, BSTR charset,
                                       const VARIANT& content) {
  // Nothing is logged on success, as for a plain member; only bytes that cannot be taken
  // are reported.
  MemberFrame f = frame(FrameKind::QuietKeep, name);
  return f.run([&] {
    const StringBuffer charsetName = argToAnsi(charset);
    DataBuffer bytes;
    if (!bytes.appendVariant(&content)) return f.fail(kBytesRefused);
    StringBuffer word;
    const ContentCoding coding;
    if (form == 'Q')
      coding.encodeQWord(bytes.data(), bytes.getSize(), charsetName.getString(), word);
    else
      coding.encodeBWord(bytes.data(), bytes.getSize(), charsetName.getString(), word);
    current_->setContentBytes(word.getString(), static_cast<size_t>(word.getSize()));
    return f.succeed();
  });
}

HRESULT CTessaryXml::QEncodeContent(BSTR charset, VARIANT Content) {
  return encodedWordMember("QEncodeContent", 'Q', charset, Content);
}

HRESULT CTessaryXml::BEncodeContent(BSTR charset, VARIANT Content) {
  return encodedWordMember("BEncodeContent", 'B', charset, Content);
}

HRESULT CTessaryXml::DecodeContent(VARIANT* Content) {
  if (!Content) return E_POINTER;
  VariantInit(Content);
  return guardPlain([&] {
    const std::string_view text = current_->content();
    const StringBuffer words(text.data(), static_cast<int32_t>(text.size()), 0);
    DataBuffer bytes;
    const ContentCoding coding;
    // Q words first: a content that mixes both forms has only its Q words decoded.
    if (words.containsNoCase("?Q?"))
      coding.decodeQWords(words, bytes);
    else if (words.containsNoCase("?B?"))
      coding.decodeBWords(words, bytes);
    else
      borrowContent(*current_, bytes);
    toVariant(bytes, Content);
    return S_OK;
  });
}

HRESULT CTessaryXml::SetBinaryContent(LONG zipFlag, LONG encryptFlag, BSTR password,
                                      VARIANT Content) {
  MemberFrame f = frame(FrameKind::LoggedKeep, "SetBinaryContent");
  return f.run([&] {
    StringBuffer key;
    argToUtf8(converter(), password, key);
    DataBuffer bytes;
    if (!bytes.appendVariant(&Content)) return f.fail(kBytesRefused);
    if (zipFlag != 0) {
      DataBuffer deflated;
      switch (deflateThroughZip(kBinaryEntry, bytes, deflated)) {
      case ZipOutcome::NoEntry:
        return f.fail("Failed to append data to Zip object");
      case ZipOutcome::Failed:
      case ZipOutcome::TooLarge:
        return f.fail(kCompressFailed);
      case ZipOutcome::Done:
        break;
      }
      bytes.takeFrom(deflated);
    }
    if (encryptFlag != 0) {
      DataBuffer sealed;
      if (!aesEncrypt(key.getString(), bytes, sealed)) return f.fail(kEncryptFailed);
      bytes.takeFrom(sealed);
    }
    setBase64Content(*current_, bytes);
    return f.succeed();
  });
}

HRESULT CTessaryXml::GetBinaryContent(LONG unzipFlag, LONG decryptFlag, BSTR password,
                                      VARIANT* Content) {
  if (!Content) return E_POINTER;
  VariantInit(Content);
  MemberFrame f = frame(FrameKind::LoggedKeep, "GetBinaryContent");
  return f.run([&] {
    StringBuffer key;
    argToUtf8(converter(), password, key);
    DataBuffer bytes;
    if (!decodeBase64Content(*current_, bytes)) return f.fail("Failed to decode base64 data");
    if (decryptFlag != 0) {
      // Padding that is not intact is an error. Almost every wrong password ends there, but
      // the format has no integrity check: a rare one decrypts to garbage answered as data.
      DataBuffer plain;
      if (!aesDecrypt(key.getString(), bytes, plain)) return f.fail(kDecryptFailed);
      bytes.takeFrom(plain);
    }
    if (unzipFlag != 0) {
      DataBuffer plain;
      switch (inflateThroughZip(kBinaryEntry, bytes, plain)) {
      case ZipOutcome::NoEntry:
        return f.fail("Failed append compressed data");
      case ZipOutcome::Failed:
        return f.fail(kUnzipFailed);
      case ZipOutcome::TooLarge:
        return f.fail(kUnzipFailed, {{"limit", inflateLimitText().c_str()}});
      case ZipOutcome::Done:
        break;
      }
      bytes.takeFrom(plain);
    }
    toVariant(bytes, Content);
    return f.succeed();
  });
}

} // namespace tessaryxml
