/*
 * Checks the base64 and Q codings, plain and as encoded words, in both directions: against a
 * vector file, against tables written by hand, and against Python as an independent reader. The
 * helpers turn results into std::string so they can be compared directly, with the reported length
 * where zero bytes may occur. The Python tests write data and a short script into a temporary
 * directory, run the script and compare its output, so they need python3 on the path.
 */
#include "tessaryxml/base/content_coding.h"

#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tessaryxml/log/tests/log_test_support.h"

namespace tessaryxml {
namespace {

using testing::TempDir;
using testing::text;

// A null block becomes an empty string, so callers cannot tell "no result" from "zero bytes". The
// reported length is used because decoded data may contain zero bytes.
std::string decodedBase64(const std::string& encoded) {
  uint32_t n = 0;
  ByteBlock block =
      ContentCoding().decodeBase64(encoded.data(), static_cast<uint32_t>(encoded.size()), &n);
  return block ? std::string(reinterpret_cast<const char*>(block.get()), n) : std::string();
}

// The unbroken form: no CR LF is added, unlike encodeBase64, so the result can be compared with a
// vector as it stands.
std::string lineOf(const std::string& plain) {
  StringBuffer out;
  ContentCoding().encodeBase64Line(plain.data(), static_cast<uint32_t>(plain.size()), out);
  return text(out);
}

std::string bytesOf(const DataBuffer& b) {
  return std::string(reinterpret_cast<const char*>(b.data()), b.getSize());
}

TEST(ContentCoding, Rfc4648Vectors) {
  std::ifstream in(std::string(TESSARYXML_TESTDATA) + "/base64_rfc4648.vec");
  std::string line;
  int vectors = 0;
  while (std::getline(in, line)) {
    // Blank lines and lines starting with "#" are skipped; the others hold the plain text, a tab
    // and the encoded text.
    if (line.empty() || line[0] == '#') continue;
    const size_t tab = line.find('\t');
    ASSERT_NE(tab, std::string::npos) << line;
    std::string plain = line.substr(0, tab);
    std::string encoded = line.substr(tab + 1);
    // A lone "-" stands for the empty string, which would be hard to see in the file.
    if (plain == "-") plain.clear();
    if (encoded == "-") encoded.clear();
    SCOPED_TRACE(plain);
    EXPECT_EQ(lineOf(plain), encoded);
    EXPECT_EQ(decodedBase64(encoded), plain);
    // Preset to a wrong value, so the empty vector shows that the encoder writes the length even
    // when it returns no block.
    uint32_t n = 99;
    CharBlock block =
        ContentCoding().encodeBase64Block(plain.data(), static_cast<uint32_t>(plain.size()), &n);
    EXPECT_EQ(block ? std::string(block.get()) : std::string(), encoded);
    EXPECT_EQ(n, encoded.size());
    ++vectors;
  }
  // Without this count a missing or shortened file would pass, since the loop would simply run
  // fewer times.
  EXPECT_EQ(vectors, 7);
}

TEST(ContentCoding, Base64LineLayout) {
  auto encode = [](size_t length) {
    std::string plain(length, 'x');
    StringBuffer out;
    ContentCoding().encodeBase64(plain.data(), static_cast<uint32_t>(length), out);
    return text(out);
  };
  EXPECT_EQ(encode(0), "");
  EXPECT_EQ(encode(1), "eA==\r\n");
  // 54 bytes fill one line, as 54 / 3 * 4 = 72. The full line gets its CR LF and the end of the
  // text adds another, so a full last line is followed by an empty one.
  const std::string fiftyFour = encode(54);
  ASSERT_EQ(fiftyFour.size(), 72u + 4);
  EXPECT_EQ(fiftyFour.substr(72), "\r\n\r\n");
  // The 55th byte opens a second line, which ends with a single CR LF.
  const std::string fiftyFive = encode(55);
  EXPECT_EQ(fiftyFive.substr(72), "\r\neA==\r\n");
  const std::string twoLines = encode(108);
  EXPECT_EQ(twoLines.size(), 2u * 74 + 2);
  // Each line takes 72 + 2 characters, so the second line's text ends at 74 + 72 = 146.
  EXPECT_EQ(twoLines.substr(146), "\r\n\r\n");
}

TEST(ContentCoding, Base64DecoderSkipsStrayCharactersAndStopsAtPadding) {
  struct Case {
    std::string encoded;
    std::string plain;
  };
  // Stray characters are skipped, but "=" and a zero byte end the decoding, even with valid
  // characters behind them. Padding is optional: "Zg" carries 12 bits, enough for one byte, while
  // "Z" has just 6 and gives nothing.
  const Case cases[] = {
      {"Zm9v\r\nYmFy", "foobar"},
      {" Z m 9 v\tYg==", "foob"},
      {"Zm9v=YmFy", "foo"},
      {std::string("Zm9v\0YmFy", 9), "foo"},
      {"Zm\x80\xFF-_.9v", "foo"}, // bytes outside the alphabet, high ones included
      {"Zg", "f"},
      {"Z", ""},
      {"", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.encoded);
    EXPECT_EQ(decodedBase64(c.encoded), c.plain);
  }
}

TEST(ContentCoding, QEncodingTable) {
  struct Case {
    std::string plain;
    std::string encoded;
  };
  // A blank becomes "_", so a real underscore must be escaped as "=5F". "?" and "=" are escaped as
  // well because they delimit encoded words and escapes. Hexadecimal digits are upper case, the
  // one form that the decoder below accepts.
  const Case cases[] = {
      {"a b", "a_b"},
      {"_?=\xE9", "=5F=3F=3D=E9"},
      {std::string("\x00\x7F\x20!~", 5), "=00=7F_!~"},
      {"caf\xC3\xA9", "caf=C3=A9"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.encoded);
    uint32_t n = 0;
    CharBlock block =
        ContentCoding().encodeQ(c.plain.data(), static_cast<uint32_t>(c.plain.size()), &n);
    ASSERT_TRUE(block);
    EXPECT_EQ(std::string(block.get(), n), c.encoded);
    // A terminator follows the reported length, so the block can also be used as a C string.
    EXPECT_EQ(block[n], 0);
  }
  uint32_t n = 5;
  // Empty input gives no block and sets the length to 0, which the preset 5 makes visible.
  EXPECT_FALSE(ContentCoding().encodeQ("x", 0, &n));
  EXPECT_EQ(n, 0u);
}

TEST(ContentCoding, QDecodingTable) {
  struct Case {
    std::string encoded;
    std::string plain;
  };
  // Incomplete escapes stay as text. Raw blanks, tabs, "?" and the bytes 0x7F and 0x85 are dropped
  // while 0xA0 is kept; a space in the result comes from "_".
  const Case cases[] = {
      {"a_b", "a b"}, {"=E9=3D", "\xE9="}, {"=e9", "=e9"}, // lower-case digits are not an escape
      {"=4", "=4"},   {"=", "="},          {"a b\tc?d\x7F\x85\xA0", "abcd\xA0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.encoded);
    uint32_t n = 0;
    ByteBlock block =
        ContentCoding().decodeQ(c.encoded.data(), static_cast<int32_t>(c.encoded.size()), &n);
    ASSERT_TRUE(block);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(block.get()), n), c.plain);
  }
  uint32_t n = 0;
  ByteBlock own = ContentCoding().decodeQ("x_y\0z", 0, &n); // count 0: up to the NUL
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(own.get()), n), "x y");
  // Count 0 means the length is taken from the text, and here that is 0 too, so there is no block.
  EXPECT_FALSE(ContentCoding().decodeQ("", 0, &n));
}

TEST(ContentCoding, EncodedWordsDecodeInPlace) {
  struct Case {
    std::string input;
    char form;
    std::string output;
  };
  // Something that is not a complete, valid word is copied through unchanged. In
  // "x=?=?utf-8?Q?y?=" the first "=?" is such text, yet the second one still starts a word. Text
  // between words is kept, including a lone blank, so two words give "abc d e", and words that
  // touch join directly as "foobar". The encoding letter may be in either case.
  const Case cases[] = {
      {"no words here", 'Q', "no words here"},
      {"=?utf-8?Q?caf=C3=A9?= and =?x?q?a_b?=", 'Q', "caf\xC3\xA9 and a b"},
      {"=?ISO-8859-1?B?SGk=?=!", 'B', "Hi!"},
      {"a =?utf-8?Q?"
       "?= b",
       'Q', "a  b"},                           // an empty word contributes nothing
      {"=?utf 8?Q?x?=", 'Q', "=?utf 8?Q?x?="}, // charset with a blank: text
      {"=?a?b?Q?x?=", 'Q', "=?a?b?Q?x?="},     // "?" inside the charset: text
      {"=?utf-8?Q?never closed", 'Q', "=?utf-8?Q?never closed"},
      {"=?utf-8?X?y?=", 'Q', "=?utf-8?X?y?="},
      {"=?Q?abc?=", 'Q', "abc"},                 // an empty charset
      {"=??Q?abc?= =??q?d_e?=", 'Q', "abc d e"}, // the empty charset as the encoders write it
      {"=??B?QQ==?=", 'B', "A"},
      {"x=?=?utf-8?Q?y?=", 'Q', "x=?y"},
      {"=?utf-8?B?Zm9v?==?utf-8?B?YmFy?=", 'B', "foobar"},
      {"tail =?", 'B', "tail =?"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.input);
    DataBuffer out;
    StringBuffer input(c.input.c_str());
    // Each decoder handles one encoding, so the case names the one to run.
    if (c.form == 'Q')
      ContentCoding().decodeQWords(input, out);
    else
      ContentCoding().decodeBWords(input, out);
    EXPECT_EQ(bytesOf(out), c.output);
  }
}

TEST(ContentCoding, WordEncodersNeedDataAndCharset) {
  StringBuffer out;
  ContentCoding coding;
  coding.encodeBWord("hi", 2, nullptr, out);
  coding.encodeQWord(nullptr, 2, "utf-8", out);
  coding.encodeQWord("hi", 0, "utf-8", out);
  // A missing charset, missing data or zero length each leaves the output untouched, without even
  // an empty word.
  EXPECT_EQ(out.getSize(), 0);
  coding.encodeBWord("Hi", 2, "utf-8", out);
  coding.encodeQWord("a b", 3, "utf-8", out);
  // Words are appended to what the buffer holds, with no separator; a caller who wants one must
  // add it.
  EXPECT_EQ(text(out), "=?utf-8?B?SGk=?==?utf-8?Q?a_b?=");
}

// Python's base64 module as the independent reader.
TEST(ContentCoding, PythonDecodesOurBase64) {
  TempDir dir;
  // A fixed seed gives the same bytes on every run, so a failing length can be reproduced.
  std::mt19937 random(4648);
  std::vector<size_t> lengths;
  // Lengths 0 to 200 cover each padding case and several line ends around multiples of 54; the
  // single large length below adds many lines.
  for (size_t n = 0; n <= 200; ++n)
    lengths.push_back(n);
  lengths.push_back(1 << 20);
  for (size_t n : lengths) {
    std::string plain(n, '\0');
    for (char& c : plain)
      c = static_cast<char>(random());
    StringBuffer encoded;
    ContentCoding().encodeBase64(plain.data(), static_cast<uint32_t>(n), encoded);
    // The layout: lines of exactly 72 characters, CR LF after each, a last CR LF.
    const std::string e = text(encoded);
    if (n > 0) {
      size_t at = 0, lines = 0;
      for (size_t end; (end = e.find("\r\n", at)) != std::string::npos; at = end + 2, ++lines) {
        const size_t len = end - at;
        // A line may be shorter than 72 only if no further CR LF follows it, which makes it the
        // last.
        ASSERT_TRUE(len == 72 || e.find("\r\n", end + 2) == std::string::npos) << n;
      }
      // Nothing may follow the final CR LF.
      ASSERT_EQ(at, e.size()) << n;
      // A multiple of 54 ends on a full line, so the closing CR LF shows up as an empty line.
      const bool extra = n % 54 == 0;
      ASSERT_EQ(e.size() >= 4 && e.substr(e.size() - 4) == "\r\n\r\n", extra) << n;
    }
    // The stream is a temporary that closes at the end of the statement, so the file is complete
    // before Python opens it.
    std::ofstream(dir.file("plain" + std::to_string(n)), std::ios::binary) << plain;
    std::ofstream(dir.file("b64_" + std::to_string(n)), std::ios::binary) << e;
  }
  const std::string script = dir.file("check.py");
  // CR LF is removed first because validate=True rejects characters outside the alphabet; another
  // stray character raises an error and makes the script exit with a failure.
  std::ofstream(script) << "import base64, sys, os\n"
                           "d = sys.argv[1]\n"
                           "bad = []\n"
                           "for n in [int(x) for x in sys.argv[2:]]:\n"
                           "    plain = open(os.path.join(d, 'plain%d' % n), 'rb').read()\n"
                           "    text = open(os.path.join(d, 'b64_%d' % n), 'rb').read()\n"
                           "    if base64.b64decode(text.replace(b'\\r\\n', b''), validate=True)"
                           " != plain:\n"
                           "        bad.append(n)\n"
                           "print('bad', bad)\n";
  // The script gets the directory and then the lengths, from which it rebuilds the file names used
  // above.
  std::string command = "python3 '" + script + "' '" + dir.path() + "'";
  for (size_t n : lengths)
    command += " " + std::to_string(n);
  std::string output;
  ASSERT_EQ(testing::runCommand(command, &output), 0) << output;
  EXPECT_EQ(output, "bad []\n");
}

// Python's email.header as the independent reader of our encoded words.
TEST(ContentCoding, PythonDecodesOurEncodedWords) {
  TempDir dir;
  // Each byte value once, so the encoders meet zero, line breaks, the delimiters and the high
  // half.
  std::string all(256, '\0');
  for (int i = 0; i < 256; ++i)
    all[i] = static_cast<char>(i);
  StringBuffer words;
  ContentCoding().encodeQWord(all.data(), 256, "iso-8859-1", words);
  // Separates the two words in the file. The script splits on line breaks, so the encoders must
  // escape the CR and LF bytes in the data or the part count would be wrong.
  words.append("\n");
  ContentCoding().encodeBWord(all.data(), 256, "iso-8859-1", words);
  words.append("\n");
  std::ofstream(dir.file("words"), std::ios::binary) << text(words);
  const std::string script = dir.file("check.py");
  // For each line the script insists on one decoded part, then prints its charset and its bytes in
  // hexadecimal, which keeps unprintable bytes out of the comparison.
  std::ofstream(script) << "import sys\n"
                           "from email.header import decode_header\n"
                           "for line in open(sys.argv[1], 'rb').read().decode('ascii')"
                           ".splitlines():\n"
                           "    parts = decode_header(line)\n"
                           "    assert len(parts) == 1, parts\n"
                           "    print(parts[0][1], parts[0][0].hex())\n";
  std::string output;
  ASSERT_EQ(testing::runCommand("python3 '" + script + "' '" + dir.file("words") + "'", &output), 0)
      << output;
  std::ostringstream hex;
  // Values below 16 print as one digit, so a zero is put in front to match Python's two digits per
  // byte.
  for (int i = 0; i < 256; ++i)
    hex << std::hex << (i < 16 ? "0" : "") << i;
  const std::string expected = "iso-8859-1 " + hex.str() + "\n";
  // Both encodings carry the same data, so the Q line and the B line must give the same output.
  EXPECT_EQ(output, expected + expected);
}

} // namespace
} // namespace tessaryxml
