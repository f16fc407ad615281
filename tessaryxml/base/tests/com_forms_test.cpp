// The pieces that cross the COM boundary: strings as BSTRs, binary data as VARIANTs, and
// failures as the thread's error information.
#include <cstring>
#include <string>

#include <gtest/gtest.h>

#include "platform/com/com_ptr.h"
#include "platform/com/error_info.h"
#include "tessaryxml/base/data_buffer.h"
#include "tessaryxml/base/rich_error_info.h"
#include "tessaryxml/base/string_buffer.h"

namespace tessaryxml {
namespace {

// The length comes from getSize, so zero bytes inside the data take part in the comparisons below.
std::string bytes(const DataBuffer& b) {
  return std::string(reinterpret_cast<const char*>(b.data()), b.getSize());
}

// An object whose default value (member 0) is a VARIANT the test chooses; it may be the
// object itself.
class DefaultValueObject : public IDispatch {
public:
  virtual ~DefaultValueObject() = default;
  // Answers for two interfaces. A refusal nulls the out pointer, since COM callers may look at it
  // after a failure.
  HRESULT QueryInterface(REFIID riid, void** out) override {
    if (riid == IID_IUnknown || riid == IID_IDispatch) {
      *out = static_cast<IDispatch*>(this);
      // The pointer handed out carries a reference that the caller has to release.
      AddRef();
      return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
  }
  ULONG AddRef() override { return ++refs; }
  // Reaching zero deletes nothing, because the tests keep these objects on the stack.
  ULONG Release() override { return --refs; }
  HRESULT GetTypeInfoCount(UINT* count) override {
    *count = 0;
    return S_OK;
  }
  HRESULT GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
  HRESULT GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return E_NOTIMPL; }
  HRESULT Invoke(DISPID member, REFIID, LCID lcid, WORD flags, DISPPARAMS* params, VARIANT* result,
                 EXCEPINFO*, UINT*) override {
    // Counted before the failing check, so a refused call is counted too.
    ++calls;
    EXPECT_EQ(member, 0);
    EXPECT_EQ(lcid, 0x800u);
    EXPECT_EQ(flags, DISPATCH_METHOD | DISPATCH_PROPERTYGET);
    EXPECT_EQ(params->cArgs, 0u);
    if (failing) return E_FAIL;
    // VariantCopy clears the destination, then duplicates the value; for a held object that means
    // one more reference, which whoever receives the result must clear.
    return VariantCopy(result, &value.get());
  }

  com::Variant value;
  bool failing = false;
  int calls = 0;
  ULONG refs = 1;
};

// A VARIANT holding a reference of its own on the object.
void holdObject(VARIANT& v, DefaultValueObject* object) {
  // Releases what the VARIANT held before; overwriting the fields directly would leak it.
  VariantClear(&v);
  v.vt = VT_DISPATCH;
  v.pdispVal = object;
  // VariantClear releases one reference for a VT_DISPATCH value, so this VARIANT needs its own.
  object->AddRef();
}

// Builds a one-dimensional byte array with lower bound 0. Setting the type and the pointer hands
// the array to the returned Variant, so callers must not destroy it themselves.
com::Variant byteArray(const std::string& content) {
  com::Variant v;
  SAFEARRAY* a = SafeArrayCreateVector(VT_UI1, 0, static_cast<ULONG>(content.size()));
  void* data = nullptr;
  SafeArrayAccessData(a, &data);
  std::memcpy(data, content.data(), content.size());
  // Undoes the lock taken by SafeArrayAccessData; a locked array cannot be destroyed.
  SafeArrayUnaccessData(a);
  v.get().vt = VT_ARRAY | VT_UI1;
  v.get().parray = a;
  return v;
}

TEST(StringBuffer, ToBstrConvertsFromUtf8) {
  com::Bstr empty = StringBuffer().toBstr();
  EXPECT_FALSE(empty.isNull());
  EXPECT_EQ(empty.length(), 0u);
  // Two UTF-8 bytes become one UTF-16 unit, and the four-byte character becomes a surrogate pair,
  // so both conversion lengths are covered.
  com::Bstr text = StringBuffer("caf\xC3\xA9 \xF0\x9F\x8E\xA8").toBstr();
  EXPECT_EQ(text.view(), u"caf\u00e9 \U0001F3A8");
}

TEST(DataBuffer, ToVariantGivesByteArrayOrNull) {
  DataBuffer empty;
  com::Variant v;
  ASSERT_TRUE(empty.toVariant(v.out()));
  EXPECT_EQ(v.type(), VT_NULL);

  DataBuffer b;
  // The zero byte in the middle shows that the count, not a terminator, decides how much is kept.
  b.setData("a\0b", 3);
  ASSERT_TRUE(b.toVariant(v.out()));
  ASSERT_EQ(v.type(), VT_ARRAY | VT_UI1);
  // Preset to -1 so that a failed bound query cannot pass for a lower bound of 0.
  LONG lower = -1, upper = -1;
  SafeArrayGetLBound(v.get().parray, 1, &lower);
  SafeArrayGetUBound(v.get().parray, 1, &upper);
  EXPECT_EQ(lower, 0);
  // Bounds are inclusive: 0 to 2 means three elements.
  EXPECT_EQ(upper, 2);
  DataBuffer back;
  EXPECT_TRUE(back.appendVariant(&v.get()));
  EXPECT_EQ(bytes(back), std::string("a\0b", 3));
}

// Strings go in as their raw UTF-16 bytes, low byte first and without a terminator, so "abc" gives
// 6 bytes. A type with no bytes to offer, such as the number, appends nothing yet still counts as
// success.
TEST(DataBuffer, AppendVariantForms) {
  com::Variant text(u"abc");
  com::Variant array = byteArray("\x01\x02");
  BSTR byRefString = SysAllocString(u"Z");
  // A second pointer to the array that the Variant above still owns; it exists so that the
  // by-reference case has an address to point at.
  SAFEARRAY* byRefArray = array.get().parray;
  VARIANT refToString{};
  refToString.vt = VT_BYREF | VT_BSTR;
  refToString.pbstrVal = &byRefString;
  VARIANT refToArray{};
  refToArray.vt = VT_BYREF | VT_ARRAY | VT_UI1;
  refToArray.pparray = &byRefArray;
  VARIANT refToVariant{};
  refToVariant.vt = VT_BYREF | VT_VARIANT;
  refToVariant.pvarVal = &text.get();
  com::Variant number(LONG(7));

  struct Case {
    const char* name;
    const VARIANT* v;
    std::string appended;
  };
  const Case cases[] = {
      {"string", &text.get(), std::string("a\0b\0c\0", 6)},
      {"array", &array.get(), "\x01\x02"},
      {"string by reference", &refToString, std::string("Z\0", 2)},
      {"array by reference", &refToArray, "\x01\x02"},
      {"variant by reference", &refToVariant, std::string("a\0b\0c\0", 6)},
      {"number", &number.get(), ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DataBuffer b;
    EXPECT_TRUE(b.appendVariant(c.v));
    EXPECT_EQ(bytes(b), c.appended);
  }
  EXPECT_EQ(refToVariant.vt, VT_BYREF | VT_VARIANT); // the caller's VARIANT is left as it was
  // The plain VARIANT structs free nothing, so the string needs its own release; the array goes
  // with its Variant.
  SysFreeString(byRefString);
}

TEST(DataBuffer, ArraysOfAddressesAreRefused) {
  for (VARTYPE vt : {VT_BSTR, VT_VARIANT, VT_UNKNOWN, VT_DISPATCH}) {
    SCOPED_TRACE(vt);
    // appendSafeArray sees no VARIANT, so the refusal has to come from what the array records
    // about its own elements.
    SAFEARRAY* a = SafeArrayCreateVector(vt, 0, 2);
    DataBuffer b;
    EXPECT_FALSE(b.appendSafeArray(a));
    EXPECT_EQ(b.getSize(), 0u);
    SafeArrayDestroy(a);
  }
  // Each bound is an element count, then a lower bound: 2 elements from 0 and 3 from 1. The whole
  // grid is taken as one run of 2 * 3 * 4 = 24 bytes, whatever the lower bounds are.
  SAFEARRAYBOUND bounds[2] = {{2, 0}, {3, 1}};
  SAFEARRAY* grid = SafeArrayCreate(VT_I4, 2, bounds);
  DataBuffer b;
  EXPECT_TRUE(b.appendSafeArray(grid));
  EXPECT_EQ(b.getSize(), 2u * 3 * 4);
  SafeArrayDestroy(grid);
  EXPECT_FALSE(b.appendSafeArray(nullptr));
}

// An array whose own flags were never set still counts as what the VARIANT declares.
TEST(DataBuffer, ArraysDeclaredAsAddressesAreRefused) {
  // One array of two 4-byte integers serves every case and just the declared type changes, so an
  // accepted case always yields 8 bytes.
  SAFEARRAY* plain = SafeArrayCreateVector(VT_I4, 0, 2);
  ASSERT_NE(plain, nullptr);
  SAFEARRAY* ref = plain;
  struct Case {
    VARTYPE vt;
    bool accepted;
  };
  const Case cases[] = {
      {VT_ARRAY | VT_BSTR, false},    {VT_BYREF | VT_ARRAY | VT_BSTR, false},
      {VT_ARRAY | VT_VARIANT, false}, {VT_BYREF | VT_ARRAY | VT_VARIANT, false},
      {VT_ARRAY | VT_UNKNOWN, false}, {VT_ARRAY | VT_DISPATCH, false},
      {VT_ARRAY | VT_I4, true},       {VT_BYREF | VT_ARRAY | VT_I4, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.vt);
    VARIANT v{};
    v.vt = c.vt;
    // The by-reference form needs the address of an array pointer, the direct form the pointer
    // itself.
    if (c.vt & VT_BYREF)
      v.pparray = &ref;
    else
      v.parray = plain;
    DataBuffer b;
    EXPECT_EQ(b.appendVariant(&v), c.accepted);
    EXPECT_EQ(b.getSize(), c.accepted ? 8u : 0u);
  }
  // None of the VARIANTs above was cleared, so the array is destroyed exactly once, here.
  SafeArrayDestroy(plain);
}

TEST(DataBuffer, DefaultValuesAreFollowedAtMostEightDeep) {
  DefaultValueObject leaf;
  leaf.value = com::Variant(u"hi");
  com::Variant holdsLeaf;
  // One level of indirection: the VARIANT holds the object, whose default value is the string, so
  // "hi" arrives as 4 bytes.
  holdObject(holdsLeaf.get(), &leaf);
  DataBuffer b;
  EXPECT_TRUE(b.appendVariant(&holdsLeaf.get()));
  EXPECT_EQ(bytes(b), std::string("h\0i\0", 4));

  // An object that answers itself would loop for ever.
  DefaultValueObject self;
  holdObject(self.value.get(), &self);
  com::Variant holdsSelf;
  holdObject(holdsSelf.get(), &self);
  DataBuffer c;
  EXPECT_FALSE(c.appendVariant(&holdsSelf.get()));
  // Each call hands back the same object, so the count shows where following stops: eight calls,
  // then failure with nothing appended.
  EXPECT_EQ(self.calls, 8);
  EXPECT_EQ(c.getSize(), 0u);

  // A failed call for the default value makes the whole append fail, unlike the plain number
  // above, which succeeds with no bytes.
  leaf.failing = true;
  EXPECT_FALSE(b.appendVariant(&holdsLeaf.get()));
}

TEST(RichErrorInfo, RaiseSetsTheThreadsErrorObject) {
  // ITessaryXml's identifier, as the XML object sets it.
  const GUID iid{0x2A401274, 0xF2E0, 0x462F, {0x8D, 0xFC, 0x50, 0xF8, 0xD8, 0x67, 0x57, 0x18}};
  // The empty description checks that the text comes back as an empty BSTR rather than a null one.
  for (const char* description : {"(FindChild)\nParameter is NULL", ""}) {
    SCOPED_TRACE(description);
    RichErrorInfo error;
    error.setGuid(iid);
    error.setSource("TessaryXml.TessaryXml");
    EXPECT_EQ(error.raise(StringBuffer(description)), S_OK);
    com::ComPtr<IErrorInfo> info;
    // GetErrorInfo also clears the thread's error object, so each pass reads the one it raised
    // itself and not a leftover.
    ASSERT_EQ(GetErrorInfo(0, info.put()), S_OK);
    ASSERT_TRUE(info);
    com::Bstr text, source;
    GUID guid{};
    info->GetDescription(text.out());
    info->GetSource(source.out());
    info->GetGUID(&guid);
    EXPECT_EQ(com::toUtf8(text.view()), description);
    EXPECT_FALSE(text.isNull());
    EXPECT_EQ(source.view(), u"TessaryXml.TessaryXml");
    EXPECT_TRUE(guid == iid);
  }
}

} // namespace
} // namespace tessaryxml
