/*
 * Fills a COM error object and makes it the thread's current one; the catch keeps a fault, such as
 * a failed string allocation, away from the caller.
 */
#include "tessaryxml/base/rich_error_info.h"

#include "platform/com/com_ptr.h"
#include "platform/com/error_info.h"

namespace tessaryxml {

int32_t RichErrorInfo::raise(const StringBuffer& description) {
  try {
    com::ComPtr<ICreateErrorInfo> creator;
    const HRESULT hr = CreateErrorInfo(creator.put());
    if (!creator) return hr;
    com::Bstr text = description.toBstr();
    com::Bstr source = source_.toBstr();
    creator->SetDescription(text.get());
    creator->SetGUID(guid_);
    creator->SetSource(source.get());
    com::ComPtr<IErrorInfo> info;
    // SetErrorInfo takes the IErrorInfo side of the object, so that interface is asked for first.
    if (SUCCEEDED(creator.queryInterface(info)) && info) SetErrorInfo(0, info.get());
    return S_OK;
  } catch (...) {
    return 0;
  }
}

} // namespace tessaryxml
