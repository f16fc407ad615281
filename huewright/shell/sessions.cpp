#include "huewright/shell/sessions.h"

#include "huewright/shell/options_window.h"
#include "platform/com/activation.h"
#include "platform/com/bstr.h"
#include "platform/com/com_ptr.h"
#include "platform/com/error_info.h"
#include "platform/forms/runtime.h"
#include "platform/vbrt/text.h"

namespace huewright {

namespace {

// The thread's error description (UTF-16) as UTF-8.
std::string errorDescription() {
  IErrorInfo* info = nullptr;
  if (GetErrorInfo(0, &info) != S_OK || !info) return std::string();
  BSTR text = nullptr;
  std::string out;
  if (SUCCEEDED(info->GetDescription(&text)) && text) {
    for (UINT i = 0; i < SysStringLen(text); ++i) {
      const char32_t c = text[i];
      if (c < 0x80) {
        out += static_cast<char>(c);
      } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
      } else {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
      }
    }
  }
  SysFreeString(text);
  info->Release();
  return out;
}

} // namespace

const char16_t kXmlObjectClsid[] = u"{CE2E4226-494A-4DB2-9B45-7C8586CC01A3}";

bool xmlComponentAvailable(std::string& reason) {
  CLSID clsid{};
  if (FAILED(CLSIDFromString(kXmlObjectClsid, &clsid))) return false;
  IUnknown* object = nullptr;
  const HRESULT hr = CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown,
                                      reinterpret_cast<void**>(&object));
  if (SUCCEEDED(hr) && object) {
    object->Release();
    return true;
  }
  reason = errorDescription();
  if (reason.empty()) reason = "error &H" + vbrt::Hex(static_cast<int32_t>(hr));
  return false;
}

namespace {

bool reportMissingComponent() {
  std::string reason;
  if (xmlComponentAvailable(reason)) return false;
  forms::MsgBox("Session files are written by the XML component, which could not be "
                "created (" +
                    reason + "). Nothing was changed.",
                forms::vbExclamation);
  return true;
}

} // namespace

void chooseSessionToSave(Form3&) {
  reportMissingComponent();
}

void chooseSessionToLoad(Form3&) {
  reportMissingComponent();
}

} // namespace huewright
