/*
 * Follows an error object from creation through SetErrorInfo to GetErrorInfo. The two calls share
 * one slot per thread, and reading the slot also empties it, so each test sets an error before it
 * reads one back.
 */
#include "platform/com/error_info.h"

#include <gtest/gtest.h>

#include <thread>

#include "platform/com/bstr.h"
#include "platform/com/com_ptr.h"

namespace {

constexpr GUID kSomeIid{
    0x2A401274, 0xF2E0, 0x462F, {0x8D, 0xFC, 0x50, 0xF8, 0xD8, 0x67, 0x57, 0x18}};

// Fills the object through ICreateErrorInfo, then asks that same object for IErrorInfo, the
// interface SetErrorInfo takes. The setters want non-const strings, hence the casts.
com::ComPtr<IErrorInfo> makeError(const char16_t* description) {
  com::ComPtr<ICreateErrorInfo> create;
  EXPECT_EQ(CreateErrorInfo(create.put()), S_OK);
  create->SetDescription(const_cast<LPOLESTR>(description));
  create->SetGUID(kSomeIid);
  create->SetSource(const_cast<LPOLESTR>(u"Sample.Source"));
  com::ComPtr<IErrorInfo> info;
  EXPECT_EQ(create.queryInterface(info), S_OK);
  return info;
}

TEST(ErrorInfo, CarriesWhatWasSetAndIsTakenOnce) {
  ASSERT_EQ(SetErrorInfo(0, makeError(u"It failed.").get()), S_OK);
  com::ComPtr<IErrorInfo> got;
  ASSERT_EQ(GetErrorInfo(0, got.put()), S_OK);
  com::Bstr description, source;
  got->GetDescription(description.out());
  got->GetSource(source.out());
  GUID guid{};
  got->GetGUID(&guid);
  EXPECT_EQ(description.view(), u"It failed.");
  EXPECT_EQ(source.view(), u"Sample.Source");
  EXPECT_EQ(guid, kSomeIid);
  com::Bstr helpFile;
  got->GetHelpFile(helpFile.out());
  // The help file was never set, and that must read back as null, not as an empty string.
  EXPECT_TRUE(helpFile.isNull());

  com::ComPtr<IErrorInfo> again;
  // S_FALSE passes SUCCEEDED, so a caller has to compare with S_OK or test the pointer.
  EXPECT_EQ(GetErrorInfo(0, again.put()), S_FALSE);
  EXPECT_FALSE(again);
}

TEST(ErrorInfo, EmptyDescriptionStaysEmptyNotNull) {
  SetErrorInfo(0, makeError(u"").get());
  com::ComPtr<IErrorInfo> got;
  ASSERT_EQ(GetErrorInfo(0, got.put()), S_OK);
  com::Bstr description;
  got->GetDescription(description.out());
  EXPECT_FALSE(description.isNull());
  EXPECT_EQ(description.length(), 0u);
}

TEST(ErrorInfo, BelongsToTheThreadThatSetIt) {
  SetErrorInfo(0, makeError(u"main").get());
  HRESULT other = E_FAIL;
  std::thread([&] {
    com::ComPtr<IErrorInfo> got;
    other = GetErrorInfo(0, got.put());
  }).join();
  // The main thread's error is still pending here, so S_FALSE shows that the slot is not shared.
  EXPECT_EQ(other, S_FALSE);
  EXPECT_EQ(SetErrorInfo(0, nullptr), S_OK); // clears
  com::ComPtr<IErrorInfo> got;
  EXPECT_EQ(GetErrorInfo(0, got.put()), S_FALSE);
  EXPECT_EQ(SetErrorInfo(1, nullptr), E_INVALIDARG);
}

} // namespace
