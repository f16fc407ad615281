/*
 * Covers the life of a SAFEARRAY: creation, bounds, locking, refusal of bad requests, and
 * destruction. The array owns its elements, so destroying it also frees the strings and variants
 * stored in it, but only while no data access is open.
 */
#include "platform/com/safearray.h"

#include <gtest/gtest.h>

#include "platform/com/variant.h"

namespace {

TEST(SafeArray, VectorOfBytesHasBoundsAndZeroedData) {
  SAFEARRAY* a = SafeArrayCreateVector(VT_UI1, 0, 5);
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(SafeArrayGetDim(a), 1u);
  EXPECT_EQ(SafeArrayGetElemsize(a), 1u);
  LONG lo = -1, hi = -1;
  EXPECT_EQ(SafeArrayGetLBound(a, 1, &lo), S_OK);
  EXPECT_EQ(SafeArrayGetUBound(a, 1, &hi), S_OK);
  EXPECT_EQ(lo, 0);
  // The upper bound is inclusive: 0 + 5 - 1 = 4.
  EXPECT_EQ(hi, 4);
  EXPECT_EQ(SafeArrayGetLBound(a, 2, &lo), DISP_E_BADINDEX);
  // Dimensions count from 1, so both 0 and 2 lie outside a one-dimensional array.
  EXPECT_EQ(SafeArrayGetLBound(a, 0, &lo), DISP_E_BADINDEX);
  void* data = nullptr;
  ASSERT_EQ(SafeArrayAccessData(a, &data), S_OK);
  for (int i = 0; i < 5; ++i)
    EXPECT_EQ(static_cast<BYTE*>(data)[i], 0);
  // SafeArrayAccessData holds a lock, and data would dangle if the array could go now. One
  // unaccess releases the lock; a second has nothing to release.
  EXPECT_EQ(SafeArrayDestroy(a), DISP_E_ARRAYISLOCKED);
  EXPECT_EQ(SafeArrayUnaccessData(a), S_OK);
  EXPECT_EQ(SafeArrayUnaccessData(a), E_UNEXPECTED);
  EXPECT_EQ(SafeArrayDestroy(a), S_OK);
}

TEST(SafeArray, DimensionsCountFromOneInTheCallersOrder) {
  // Each bound is a count followed by a lower bound: {2, 1} spans 1 to 2 and {3, -1} spans -1 to
  // 1.
  SAFEARRAYBOUND bounds[] = {{2, 1}, {3, -1}};
  SAFEARRAY* a = SafeArrayCreate(VT_I4, 2, bounds);
  ASSERT_NE(a, nullptr);
  LONG lo = 0, hi = 0;
  SafeArrayGetLBound(a, 1, &lo);
  SafeArrayGetUBound(a, 1, &hi);
  EXPECT_EQ(lo, 1);
  EXPECT_EQ(hi, 2);
  SafeArrayGetLBound(a, 2, &lo);
  SafeArrayGetUBound(a, 2, &hi);
  EXPECT_EQ(lo, -1);
  EXPECT_EQ(hi, 1);
  EXPECT_EQ(SafeArrayGetElemsize(a), 4u);
  EXPECT_EQ(SafeArrayDestroy(a), S_OK);
}

TEST(SafeArray, RefusesUnknownTypesAndSizesThatDoNotFit) {
  EXPECT_EQ(SafeArrayCreateVector(VT_EMPTY, 0, 1), nullptr);
  EXPECT_EQ(SafeArrayCreateVector(VT_UI1 | VT_BYREF, 0, 1), nullptr);
  // Nearly 2^64 elements of 8 bytes do not fit in 64 bits, so the size calculation has to notice
  // the overflow and not wrap to a small block.
  SAFEARRAYBOUND huge[] = {{0xFFFFFFFFu, 0}, {0xFFFFFFFFu, 0}};
  EXPECT_EQ(SafeArrayCreate(VT_R8, 2, huge), nullptr);
  EXPECT_EQ(SafeArrayCreate(VT_R8, 0, huge), nullptr);
  EXPECT_EQ(SafeArrayDestroy(nullptr), S_OK);
}

TEST(SafeArray, DestroyFreesStringsAndVariants) {
  SAFEARRAY* strings = SafeArrayCreateVector(VT_BSTR, 0, 2);
  BSTR* s = static_cast<BSTR*>(strings->pvData);
  // Once stored, the string belongs to the array and must not be freed separately.
  s[0] = SysAllocString(u"one");
  s[1] = SysAllocString(u"two");
  EXPECT_EQ(SafeArrayDestroy(strings), S_OK); // LeakSanitizer checks the strings went
  SAFEARRAY* variants = SafeArrayCreateVector(VT_VARIANT, 0, 1);
  VARIANT* v = static_cast<VARIANT*>(variants->pvData);
  v->vt = VT_BSTR;
  v->bstrVal = SysAllocString(u"inside");
  EXPECT_EQ(SafeArrayDestroy(variants), S_OK);
}

} // namespace
