/*
 * Checks VARIANT conversion, copying and clearing, mostly by rendering results as text with show
 * and comparing strings. The large table drives VariantChangeType by value, and the smaller tests
 * cover flags, references, in-place conversion and ownership. Raw VARIANTs are used where a test
 * must borrow memory or carry an invalid tag.
 */
#include "platform/com/variant.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/com/interfaces.h"

namespace {

using com::Variant;

// The value of a variant as text, for comparing results in one table.
std::string show(const VARIANT& v) {
  switch (v.vt) {
  case VT_EMPTY:
    return "empty";
  case VT_NULL:
    return "null";
  case VT_I2:
    return "i2:" + std::to_string(v.iVal);
  case VT_I4:
    return "i4:" + std::to_string(v.lVal);
  case VT_UI1:
    return "ui1:" + std::to_string(v.bVal);
  case VT_R8: {
    char buf[64];
    // 17 significant digits are enough to tell any two doubles apart.
    std::snprintf(buf, sizeof buf, "r8:%.17g", v.dblVal);
    return buf;
  }
  case VT_BOOL:
    // Only -1 counts as true here. Another nonzero value, such as 1, prints as its number and
    // fails the comparison; false prints as "bool:0".
    return v.boolVal == VARIANT_TRUE ? "bool:true" : "bool:" + std::to_string(v.boolVal);
  case VT_BSTR:
    // A null string and an empty one are shown differently, so a copy that turns one into the
    // other is noticed.
    return v.bstrVal ? "bstr:" + com::toUtf8({v.bstrVal, SysStringLen(v.bstrVal)}) : "bstr:null";
  default:
    return "vt:" + std::to_string(v.vt);
  }
}

Variant empty() {
  return Variant();
}
// This helper and the next set the tag by hand on a variant that starts out empty and so owns
// nothing that could leak.
Variant null() {
  Variant v;
  v.get().vt = VT_NULL;
  return v;
}
Variant byte(BYTE b) {
  Variant v;
  v.get().vt = VT_UI1;
  v.get().bVal = b;
  return v;
}

TEST(Variant, ChangeTypeCoercesNumbersBooleansAndText) {
  struct Case {
    Variant from;
    VARTYPE to;
    HRESULT hr;
    std::string result;
  };
  // Rounding comes before the range check. 32767.5 becomes 32768 and overflows VT_I2, -32768.4
  // becomes -32768 and fits, and -0.5 becomes 0 and fits even the unsigned VT_UI1. True turns into
  // -1, not 1. A target tag that is no valid target gives DISP_E_BADVARTYPE, whereas a valid one
  // that this source cannot reach gives DISP_E_TYPEMISMATCH.
  const Case cases[] = {
      {Variant(SHORT{5}), VT_BSTR, S_OK, "bstr:5"},
      {Variant(LONG{-2147483647 - 1}), VT_BSTR, S_OK, "bstr:-2147483648"},
      {Variant(2.5), VT_BSTR, S_OK, "bstr:2.5"},
      {Variant(0.1), VT_BSTR, S_OK, "bstr:0.1"},
      {Variant(1e20), VT_BSTR, S_OK, "bstr:1E+20"},
      {Variant(true), VT_BSTR, S_OK, "bstr:-1"},
      {Variant(false), VT_BSTR, S_OK, "bstr:0"},
      {byte(200), VT_BSTR, S_OK, "bstr:200"},
      {empty(), VT_BSTR, S_OK, "bstr:"},
      {Variant(u" 42 "), VT_I4, S_OK, "i4:42"},
      {Variant(u"-7"), VT_I2, S_OK, "i2:-7"},
      {Variant(u"2.5"), VT_I4, S_OK, "i4:2"}, // half to even
      {Variant(u"3.5"), VT_I4, S_OK, "i4:4"},
      {Variant(u"1.25"), VT_R8, S_OK, "r8:1.25"},
      {Variant(u"1e3"), VT_I4, S_OK, "i4:1000"},
      {Variant(u"True"), VT_BOOL, S_OK, "bool:true"},
      {Variant(u"false"), VT_BOOL, S_OK, "bool:0"},
      {Variant(u"3"), VT_BOOL, S_OK, "bool:true"},
      {Variant(u"abc"), VT_I4, DISP_E_TYPEMISMATCH, ""},
      {Variant(u""), VT_I4, DISP_E_TYPEMISMATCH, ""},
      {Variant(u"12x"), VT_R8, DISP_E_TYPEMISMATCH, ""},
      {Variant(u"40000"), VT_I2, DISP_E_OVERFLOW, ""},
      {Variant(u"3000000000"), VT_I4, DISP_E_OVERFLOW, ""},
      {Variant(LONG{256}), VT_UI1, DISP_E_OVERFLOW, ""},
      {Variant(-0.5), VT_UI1, S_OK, "ui1:0"},
      {Variant(LONG{70000}), VT_I2, DISP_E_OVERFLOW, ""},
      {Variant(32767.5), VT_I2, DISP_E_OVERFLOW, ""},
      {Variant(-32768.4), VT_I2, S_OK, "i2:-32768"},
      {Variant(SHORT{-3}), VT_I4, S_OK, "i4:-3"},
      {Variant(LONG{7}), VT_R8, S_OK, "r8:7"},
      {Variant(true), VT_I4, S_OK, "i4:-1"},
      {Variant(LONG{2}), VT_BOOL, S_OK, "bool:true"},
      {Variant(0.0), VT_BOOL, S_OK, "bool:0"},
      {empty(), VT_I4, S_OK, "i4:0"},
      {null(), VT_I4, DISP_E_TYPEMISMATCH, ""},
      {null(), VT_BSTR, DISP_E_TYPEMISMATCH, ""},
      {Variant(LONG{1}), VT_EMPTY, S_OK, "empty"},
      {Variant(LONG{1}), VT_NULL, DISP_E_TYPEMISMATCH, ""},
      {Variant(LONG{1}), VT_DISPATCH, DISP_E_TYPEMISMATCH, ""},
      {Variant(LONG{1}), VT_VARIANT, DISP_E_BADVARTYPE, ""},
      {Variant(LONG{1}), 99, DISP_E_BADVARTYPE, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(show(c.from.get()) + " to vt " + std::to_string(c.to));
    // A new destination for each case, so that a failed conversion can be seen to leave it empty.
    Variant out;
    EXPECT_EQ(VariantChangeType(out.out(), &c.from.get(), 0, c.to), c.hr);
    if (c.hr == S_OK) {
      EXPECT_EQ(show(out.get()), c.result);
    } else {
      EXPECT_EQ(out.type(), VT_EMPTY); // left as it was
    }
  }
}

TEST(Variant, AlphaBoolWritesWords) {
  Variant t(true);
  Variant out;
  // Without the flag the same value gives "-1", as the table above shows.
  ASSERT_EQ(VariantChangeType(out.out(), &t.get(), VARIANT_ALPHABOOL, VT_BSTR), S_OK);
  EXPECT_EQ(show(out.get()), "bstr:True");
}

TEST(Variant, ChangeTypeFollowsReferences) {
  BSTR text = SysAllocString(u"17");
  // A raw VARIANT, since it only borrows text; the string is freed by hand at the end.
  VARIANT byRef;
  VariantInit(&byRef);
  byRef.vt = VT_BYREF | VT_BSTR;
  byRef.pbstrVal = &text;
  Variant out;
  ASSERT_EQ(VariantChangeType(out.out(), &byRef, 0, VT_I4), S_OK);
  EXPECT_EQ(show(out.get()), "i4:17");

  Variant inner(LONG{9});
  VARIANT refVariant;
  VariantInit(&refVariant);
  refVariant.vt = VT_BYREF | VT_VARIANT;
  refVariant.pvarVal = &inner.get();
  // out still holds 17 from the conversion above, so this also replaces an existing value.
  ASSERT_EQ(VariantChangeType(out.out(), &refVariant, 0, VT_BSTR), S_OK);
  EXPECT_EQ(show(out.get()), "bstr:9");
  EXPECT_EQ(VariantClear(&byRef), S_OK); // a reference owns nothing
  EXPECT_EQ(VariantClear(&refVariant), S_OK);
  SysFreeString(text);
}

TEST(Variant, ChangeTypeInPlaceReplacesTheValue) {
  Variant v(u"123");
  // Source and destination are one variant, so the text has to be read before the old string is
  // freed.
  ASSERT_EQ(VariantChangeType(&v.get(), &v.get(), 0, VT_I2), S_OK);
  EXPECT_EQ(show(v.get()), "i2:123");
  Variant bad(u"x");
  EXPECT_EQ(VariantChangeType(&bad.get(), &bad.get(), 0, VT_I2), DISP_E_TYPEMISMATCH);
  // The failed conversion must not have cleared its own source.
  EXPECT_EQ(show(bad.get()), "bstr:x");
}

TEST(Variant, CopyDuplicatesStringsAndArrays) {
  Variant s(u"abc");
  Variant copy(s);
  EXPECT_NE(copy.get().bstrVal, s.get().bstrVal);
  EXPECT_EQ(show(copy.get()), "bstr:abc");

  Variant arr;
  arr.get().vt = VT_ARRAY | VT_UI1;
  arr.get().parray = SafeArrayCreateVector(VT_UI1, 0, 3);
  static_cast<BYTE*>(arr.get().parray->pvData)[2] = 7;
  Variant arrCopy(arr);
  // Two variants sharing one array would both destroy it, so the copy needs its own.
  ASSERT_NE(arrCopy.get().parray, arr.get().parray);
  EXPECT_EQ(static_cast<BYTE*>(arrCopy.get().parray->pvData)[2], 7);
  Variant converted;
  // An array converts only to its own type, which amounts to a copy. The conversion to text on the
  // next line is refused.
  ASSERT_EQ(VariantChangeType(converted.out(), &arr.get(), 0, VT_ARRAY | VT_UI1), S_OK);
  EXPECT_EQ(VariantChangeType(converted.out(), &arr.get(), 0, VT_BSTR), DISP_E_TYPEMISMATCH);

  Variant nullString;
  // The variant starts zeroed, so this makes a VT_BSTR with a null pointer, which has to stay null
  // in the copy.
  nullString.get().vt = VT_BSTR;
  Variant nullCopy(nullString);
  EXPECT_EQ(show(nullCopy.get()), "bstr:null");
}

TEST(Variant, ClearRefusesUnknownTypes) {
  VARIANT v;
  VariantInit(&v);
  v.vt = 0x77;
  EXPECT_EQ(VariantClear(&v), DISP_E_BADVARTYPE);
  // The tag is left alone, because clearing a value of unknown type could lose something it owns.
  EXPECT_EQ(v.vt, 0x77);
  EXPECT_EQ(VariantClear(nullptr), E_INVALIDARG);
}

} // namespace
