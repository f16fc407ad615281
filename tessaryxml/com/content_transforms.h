#pragma once
// The transforms between a node's content and binary data that the encoding, compression
// and encryption members share: Base64 content, raw deflate data made and read through the
// zip objects, and AES under a password through the cipher facade.

#include <string>

#include "tessaryxml/base/data_buffer.h"
#include "tessaryxml/xml/tree_node.h"

namespace tessaryxml {

// Base64 in lines of 72 characters, each ended by CR LF, becomes the node's content; no
// bytes give an empty content.
void setBase64Content(TreeNode& node, const DataBuffer& bytes);
// The node's content decoded from Base64 (blanks, tabs and line ends skipped, "=" or NUL
// ends it) replaces bytes; false when that gives no byte.
bool decodeBase64Content(const TreeNode& node, DataBuffer& bytes);
// The node's content bytes, borrowed: valid until the content changes.
void borrowContent(const TreeNode& node, DataBuffer& bytes);

// The members' texts for the failures of these transforms.
constexpr const char* kCompressFailed = "Failed to compress data";
constexpr const char* kUnzipFailed = "Failed to unzip data";
constexpr const char* kEncryptFailed = "Failed to encrypt data";
constexpr const char* kDecryptFailed = "Failed to decrypt data";

// TooLarge: the data inflates to more than the component's inflate limit.
enum class ZipOutcome { Done, NoEntry, Failed, TooLarge };

// Appends the raw deflate data of the bytes, made through a zip entry of the name (taken
// back as the archive's entry 0). NoEntry when the archive refused the entry (no bytes),
// Failed when deflating failed; deflated is then unchanged. When tracking is given a letter
// is added after each step: "b" entry added, "c" entry taken, "d" data copied.
ZipOutcome deflateThroughZip(const char* entryName, const DataBuffer& plain, DataBuffer& deflated,
                             std::string* tracking = nullptr);
// Appends the bytes that raw deflate data inflates to, through a compressed zip entry of the
// name. NoEntry when the archive refused the entry (no bytes); Failed when the data is not
// whole deflate data (damaged or cut short), and then plain is unchanged: a partial result
// is never handed on. TooLarge, with plain likewise unchanged, when the data inflates to more
// than kDefaultInflateLimit bytes, a limit the COM surface offers no way to change.
ZipOutcome inflateThroughZip(const char* entryName, const DataBuffer& deflated, DataBuffer& plain);
// That limit in decimal, for the data item "limit" of the failure it causes.
std::string inflateLimitText();

// AES-128 in CBC mode with a zero vector and the key derived from the password, the data
// padded to 16-byte blocks. False when the encryption fails.
bool aesEncrypt(const char* password, const DataBuffer& in, DataBuffer& out);
// The reverse, also of data that begins with the encrypted-data header. False (out empty)
// when the decrypted padding is not intact. That refuses almost every wrong password and
// damaged data, but not all: the format carries no integrity check, so a wrong password
// now and then decrypts to garbage with padding that looks right.
bool aesDecrypt(const char* password, const DataBuffer& in, DataBuffer& out);

} // namespace tessaryxml
