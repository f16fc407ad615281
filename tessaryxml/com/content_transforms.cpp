/*
 * Turns node content into bytes and back, and runs bytes through zip and AES objects made afresh
 * for each call, so no archive or password carries over to the next. The Base64 decode replaces
 * its output, while the zip functions append to theirs and cut it back on failure. Callers
 * therefore chain the steps through separate buffers, compressing, then encrypting, then encoding,
 * and undo them in reverse.
 */
#include "tessaryxml/com/content_transforms.h"

#include <climits>
#include <memory>

#include "tessaryxml/base/content_coding.h"
#include "tessaryxml/zip/cipher/cls_aes_interop.h"
#include "tessaryxml/zip/facade/cls_zip.h"

namespace tessaryxml {

void setBase64Content(TreeNode& node, const DataBuffer& bytes) {
  StringBuffer text;
  ContentCoding().encodeBase64(bytes.data(), bytes.getSize(), text);
  node.setContentBytes(text.getString(), static_cast<size_t>(text.getSize()));
}

bool decodeBase64Content(const TreeNode& node, DataBuffer& bytes) {
  const std::string_view text = node.content();
  uint32_t count = 0;
  ByteBlock block =
      ContentCoding().decodeBase64(text.data(), static_cast<uint32_t>(text.size()), &count);
  // Cleared before the check, so a failed decode leaves bytes empty rather than holding earlier
  // data.
  bytes.clear();
  if (!block || count == 0) return false;
  bytes.adopt(block.release(), count);
  return true;
}

void borrowContent(const TreeNode& node, DataBuffer& bytes) {
  const std::string_view text = node.content();
  bytes.borrow(text.data(), static_cast<uint32_t>(text.size()));
}

ZipOutcome deflateThroughZip(const char* entryName, const DataBuffer& plain, DataBuffer& deflated,
                             std::string* tracking) {
  auto mark = [tracking](char letter) {
    if (tracking) *tracking += letter;
  };
  // The archive counts lengths in 32 signed bits; a longer input would become an entry
  // without data.
  if (plain.getSize() > INT32_MAX) return ZipOutcome::Failed;
  // Declared before the entries, so that they are destroyed before the archive.
  ClsZip zip;
  // The result is not tested here: a refused append shows as a missing entry 0 below, after 'b' is
  // already marked.
  const std::unique_ptr<ClsZipEntry> appended(
      zip.AppendData(entryName, plain.data(), static_cast<int32_t>(plain.getSize())));
  mark('b');
  const std::unique_ptr<ClsZipEntry> entry(zip.GetEntryByIndex(0));
  if (!entry) return ZipOutcome::NoEntry;
  mark('c');
  // With 10 bytes already held, a copy that fails after adding 5 is cut back to 10.
  const uint32_t before = deflated.getSize();
  if (!entry->Copy(deflated)) {
    deflated.setLength(before);
    return ZipOutcome::Failed;
  }
  mark('d');
  return ZipOutcome::Done;
}

ZipOutcome inflateThroughZip(const char* entryName, const DataBuffer& deflated, DataBuffer& plain) {
  ClsZip zip;
  const std::unique_ptr<ClsZipEntry> entry(zip.AppendCompressed(entryName, deflated));
  if (!entry) return ZipOutcome::NoEntry;
  const uint32_t before = plain.getSize();
  if (!entry->Inflate(plain)) {
    plain.setLength(before);
    // The entry itself tells the two failures apart, so it must outlive the Inflate call.
    return entry->inflateLimitPassed() ? ZipOutcome::TooLarge : ZipOutcome::Failed;
  }
  return ZipOutcome::Done;
}

std::string inflateLimitText() {
  return std::to_string(kDefaultInflateLimit);
}

bool aesEncrypt(const char* password, const DataBuffer& in, DataBuffer& out) {
  ClsAesInterop aes;
  aes.setPassword(password);
  return aes.encryptData(in, out);
}

bool aesDecrypt(const char* password, const DataBuffer& in, DataBuffer& out) {
  ClsAesInterop aes;
  aes.setPassword(password);
  return aes.decryptData(in, out);
}

} // namespace tessaryxml
