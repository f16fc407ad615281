/*
 * Checks that GUIDs survive the trip to braced text and back, in either letter case, and that
 * malformed text is refused.
 */
#include <gtest/gtest.h>

#include "platform/com/activation.h"

namespace {

constexpr CLSID kClsid{
    0xCE2E4226, 0x494A, 0x4DB2, {0x9B, 0x45, 0x7C, 0x85, 0x86, 0xCC, 0x01, 0xA3}};

TEST(Guid, TextFormRoundTrips) {
  OLECHAR text[39];
  // 32 hex digits, 4 hyphens and 2 braces make 38 characters, and the terminator makes 39.
  ASSERT_EQ(StringFromGUID2(kClsid, text, 39), 39);
  EXPECT_EQ(std::u16string_view(text), u"{CE2E4226-494A-4DB2-9B45-7C8586CC01A3}");
  // A buffer one unit short gives 0, not cut-off text.
  EXPECT_EQ(StringFromGUID2(kClsid, text, 38), 0);
  CLSID parsed{};
  ASSERT_EQ(CLSIDFromString(u"{ce2e4226-494a-4db2-9b45-7c8586cc01a3}", &parsed), S_OK);
  EXPECT_EQ(parsed, kClsid);
}

TEST(Guid, RejectsMalformedText) {
  const char16_t* bad[] = {
      u"",
      u"CE2E4226-494A-4DB2-9B45-7C8586CC01A3",
      u"{CE2E4226-494A-4DB2-9B45-7C8586CC01A}",
      u"{CE2E4226-494A-4DB2-9B45-7C8586CC01A3",
      u"{CE2E4226-494A-4DB2-9B45-7C8586CC01A3}x",
      u"{CE2E4226+494A-4DB2-9B45-7C8586CC01A3}",
      u"{CE2E4226-494A-4DB2-9B45-7C8586CC01AG}",
  };
  for (const char16_t* text : bad) {
    // Starting from a real id shows that a failed parse overwrites the output with zeros.
    CLSID parsed = kClsid;
    EXPECT_EQ(CLSIDFromString(text, &parsed), CO_E_CLASSSTRING);
    EXPECT_EQ(parsed, CLSID_NULL);
  }
  CLSID parsed;
  EXPECT_EQ(CLSIDFromString(nullptr, &parsed), E_INVALIDARG);
}

} // namespace
